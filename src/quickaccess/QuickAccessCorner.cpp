/*
 * Converts a panel corner to text and back through one shared table, so both directions use the
 * same four spellings.
 */
#include "quickaccess/QuickAccessCorner.h"

#include "library/EnumText.h"

namespace vesk {

namespace {
constexpr std::array<const char*, 4> names{"bottomRight", "bottomLeft", "topRight", "topLeft"};
}

QString toText(QuickAccessCorner value)
{
    return enumText(names, value);
}

std::optional<QuickAccessCorner> quickAccessCornerFromText(const QString& text)
{
    return enumFromText<QuickAccessCorner>(names, text);
}

} // namespace vesk
