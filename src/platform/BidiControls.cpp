/*
 * Filters a copy unit by unit, which is enough because both ranges lie outside the UTF-16
 * surrogates.
 */
#include "platform/BidiControls.h"

namespace vesk::BidiControls {

QString removed(const QString& text)
{
    QString result = text;
    result.removeIf([](QChar c) {
        const char16_t unit = c.unicode();
        return (unit >= 0x202A && unit <= 0x202E) || (unit >= 0x2066 && unit <= 0x2069);
    });
    return result;
}

} // namespace vesk::BidiControls
