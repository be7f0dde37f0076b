#pragma once

#include <QColor>
#include <QImage>

namespace vesk::Brand {

// The brand mint: sRGB 0.48, 0.94, 0.74.
QColor mint();
// The brand ink: sRGB 0.055, 0.085, 0.1.
QColor ink();

// The logo at `size` points, drawn anew on every call at the given pixel density: mint strokes on a
// transparent square, or inset on the dark rounded tile of the application icon. A template image is
// drawn in black and carries the text "template" = "true"; X11 panels do not tint it.
QImage image(qreal size, bool appIcon, bool templateImage, qreal devicePixelRatio = 1);

} // namespace vesk::Brand
