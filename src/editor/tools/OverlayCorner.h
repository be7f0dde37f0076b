#pragma once

namespace vesk {

// The corner handle of an image overlay that is being dragged.
enum class OverlayCorner { topLeft, topRight, bottomLeft, bottomRight };

} // namespace vesk
