#include "ui/PlainText.h"

namespace vesk::PlainText {

QString toolTip(const QString& text)
{
    if (text.isEmpty()) return text;
    return QStringLiteral("<p style=\"white-space:pre-wrap\">") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

} // namespace vesk::PlainText
