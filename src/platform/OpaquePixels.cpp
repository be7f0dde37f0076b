/*
 * Looks through a 32-bit picture row by row and gives up at the first pixel whose alpha is below
 * 255.
 */
#include "platform/OpaquePixels.h"

#include <algorithm>

namespace vesk {

bool OpaquePixels::in(const QImage& image)
{
    if (image.format() == QImage::Format_RGB32) return true;
    if (image.format() != QImage::Format_ARGB32_Premultiplied && image.format() != QImage::Format_ARGB32) return false;
    for (int y = 0; y < image.height(); ++y) {
        // Fetched per row, since bytesPerLine may exceed four bytes a pixel.
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        if (!std::all_of(row, row + image.width(), [](QRgb pixel) { return qAlpha(pixel) == 255; })) return false;
    }
    return true;
}

} // namespace vesk
