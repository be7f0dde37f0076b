#pragma once

#include <QString>

#include <array>
#include <optional>

namespace vesk {

// The direction a scrolling capture follows: the view scrolls down (strips joined top to bottom) or right
// (strips joined left to right).
enum class ScrollAxis { vertical, horizontal };

inline constexpr std::array<ScrollAxis, 2> allScrollAxes{ScrollAxis::vertical, ScrollAxis::horizontal};

// "vertical" or "horizontal"; also the axis's identity.
QString scrollAxisText(ScrollAxis axis);
// The axis of that text; none for any other text.
std::optional<ScrollAxis> scrollAxisFromText(const QString& text);

} // namespace vesk
