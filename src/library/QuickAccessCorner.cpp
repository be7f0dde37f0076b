/*
 * Writes and reads corners through one shared name table, so the two directions cannot drift
 * apart.
 */
#include "library/QuickAccessCorner.h"

#include "library/EnumText.h"

namespace vesk {

namespace {
// Listed in the order of the enum's cases; keep both in step.
constexpr std::array<const char*, 4> quickAccessCornerNames{"bottomRight", "bottomLeft", "topRight", "topLeft"};
}

QString toText(QuickAccessCorner value)
{
    return enumText(quickAccessCornerNames, value);
}

std::optional<QuickAccessCorner> quickAccessCornerFromText(const QString& text)
{
    return enumFromText<QuickAccessCorner>(quickAccessCornerNames, text);
}

} // namespace vesk
