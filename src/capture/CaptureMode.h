#pragma once

namespace vesk {

// The screenshot kinds.
enum class CaptureMode { area, display, window, text, repeatArea, frozenArea };

} // namespace vesk
