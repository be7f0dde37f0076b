#include "ui/PlainText.h"

namespace vesk::PlainText {

QString shown(const QString& text)
{
    QString result = text;
    result.removeIf([](QChar c) {
        const char16_t unit = c.unicode();
        return (unit >= 0x202A && unit <= 0x202E) || (unit >= 0x2066 && unit <= 0x2069);
    });
    return result;
}

QString toolTip(const QString& text)
{
    if (text.isEmpty()) return text;
    return QStringLiteral("<p style=\"white-space:pre-wrap\">") + shown(text).toHtmlEscaped() + QStringLiteral("</p>");
}

QString label(const QString& text)
{
    return shown(text).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace vesk::PlainText
