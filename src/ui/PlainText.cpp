/*
 * Prepares outside text for drawing, tooltips and labels, dropping the direction controls before
 * any escaping.
 */
#include "ui/PlainText.h"

#include "platform/BidiControls.h"

namespace vesk::PlainText {

QString shown(const QString& text)
{
    return BidiControls::removed(text);
}

QString toolTip(const QString& text)
{
    if (text.isEmpty()) return text;
    // The paragraph makes Qt take the rich text path on purpose; pre-wrap keeps line breaks and
    // repeated spaces.
    return QStringLiteral("<p style=\"white-space:pre-wrap\">") + shown(text).toHtmlEscaped() + QStringLiteral("</p>");
}

QString label(const QString& text)
{
    return shown(text).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace vesk::PlainText
