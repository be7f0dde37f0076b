#pragma once

#include <QRectF>

namespace vesk {

// An area chosen on frozen stills: the display it was drawn on and the area in global top-left points.
struct FrozenSelection {
    quint32 displayID = 0;
    QRectF rect;
};

} // namespace vesk
