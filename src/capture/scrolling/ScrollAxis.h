#pragma once

namespace vesk {

// The direction a scrolling capture follows.
enum class ScrollAxis { vertical, horizontal };

} // namespace vesk
