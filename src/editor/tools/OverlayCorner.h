#pragma once

namespace vesk {

// The four corner handles of a box.
enum class OverlayCorner { topLeft, topRight, bottomLeft, bottomRight };

} // namespace vesk
