#include "capture/scrolling/ScrollAxis.h"

#include "library/EnumText.h"

namespace vesk {

namespace {

constexpr std::array<const char*, 2> axisNames{"vertical", "horizontal"};

} // namespace

QString scrollAxisText(ScrollAxis axis)
{
    return enumText(axisNames, axis);
}

std::optional<ScrollAxis> scrollAxisFromText(const QString& text)
{
    return enumFromText<ScrollAxis>(axisNames, text);
}

} // namespace vesk
