#pragma once

#include "editor/tools/HighlightLine.h"

#include <QImage>
#include <QList>
#include <QRectF>
#include <QSizeF>

#include <optional>

namespace vesk {

// The pure geometry behind text detection, in image pixels with the origin at the top-left: recognition
// tiles, recogniser boxes turned into image rectangles, line boxes tightened to their ink, and the lines
// of overlapping tiles merged into one ordered list.
namespace HighlightDetectionGeometry {

inline constexpr double tileSide = 3072;
inline constexpr double tileStep = 2816;
inline constexpr double largestSide = 32000;

// Tiles of 3072 pixels every 2816 pixels, rows top to bottom; none for a side outside 1...32,000.
QList<QRectF> tiles(const QSizeF& size);
// A normalized box (0...1, origin at the bottom-left) of a tile in image pixels, clipped to the tile.
std::optional<QRectF> imageRect(const QRectF& normalized, const QRectF& tile);
// The line box tightened to the ink of its glyphs on a plain background; the box itself when unsure.
QRectF refined(const QRectF& rect, const QImage& image);
// The lines of all tiles with duplicates joined, words cleaned, ordered top to bottom.
QList<HighlightLine> merged(const QList<HighlightLine>& lines, const QRectF& bounds);

} // namespace HighlightDetectionGeometry

} // namespace vesk
