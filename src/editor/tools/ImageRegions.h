#pragma once

#include <QRectF>

namespace vesk {

// Flat-colour selection and object erase on screenshot pixels.
class ImageRegions {
public:
    // The connected area of similar colour that a selection found.
    struct Selection {
        QRectF bounds;
        qint64 pixelCount = 0;
    };
};

} // namespace vesk
