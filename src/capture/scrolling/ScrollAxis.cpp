/*
 * Converts a scroll axis to its text and back; both directions read the same name table, so they
 * cannot drift apart.
 */
#include "capture/scrolling/ScrollAxis.h"

#include "library/EnumText.h"

namespace vesk {

namespace {

constexpr std::array<const char*, 2> scrollAxisNames{"vertical", "horizontal"};

} // namespace

QString scrollAxisText(ScrollAxis axis)
{
    return enumText(scrollAxisNames, axis);
}

std::optional<ScrollAxis> scrollAxisFromText(const QString& text)
{
    return enumFromText<ScrollAxis>(scrollAxisNames, text);
}

} // namespace vesk
