#pragma once

namespace vesk {

// The two looks a window can take.
enum class ColorScheme { light, dark };

} // namespace vesk
