#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>

namespace vesk {

// The eight drag handles of the crop frame, clockwise from the top-left corner.
enum class CropHandle { topLeft, top, topRight, right, bottomRight, bottom, bottomLeft, left };

namespace CropHandles {

const QList<CropHandle>& allCases();
// Where the handle sits on a rectangle.
QPointF point(CropHandle handle, const QRectF& rect);

} // namespace CropHandles

} // namespace vesk
