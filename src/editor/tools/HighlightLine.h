#pragma once

#include <QList>
#include <QRectF>

namespace vesk {

// One detected text line in image pixels: its box, its word boxes from left to right, its direction.
struct HighlightLine {
    QRectF rect;
    QList<QRectF> words;
    bool rightToLeft = false;

    bool operator==(const HighlightLine&) const = default;
};

} // namespace vesk
