#pragma once

#include <QRectF>

namespace vesk {

// One display as a frozen capture sees it: id, frame in global top-left points, scale and the pixel size
// of its backing store. The constructor refuses sizes that cannot be frozen.
class FrozenDisplay {
public:
    // Throws VeskError "This display’s dimensions cannot be frozen safely." for a frame that is not finite
    // or empty, a scale that is not a positive finite number, or a pixel side outside 1...32,000.
    FrozenDisplay(quint32 id, const QRectF& frame, double scale);

    quint32 id;
    QRectF frame;
    double scale;
    int pixelWidth;
    int pixelHeight;

    // Exact comparison of all five fields (QRectF's own operator compares fuzzily).
    bool operator==(const FrozenDisplay& other) const;
};

// Exact comparison of two rectangles, as display identity needs (QRectF's own operator compares fuzzily).
bool exactlyEqual(const QRectF& a, const QRectF& b);

} // namespace vesk
