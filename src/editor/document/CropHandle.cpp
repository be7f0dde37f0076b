/*
 * Lists the crop handles and finds where each sits on a rectangle, from a table of fractions
 * indexed by the enum's number.
 */
#include "editor/document/CropHandle.h"

namespace vesk::CropHandles {

const QList<CropHandle>& allCases()
{
    static const QList<CropHandle> cases{CropHandle::topLeft,     CropHandle::top,    CropHandle::topRight,   CropHandle::right,
                                         CropHandle::bottomRight, CropHandle::bottom, CropHandle::bottomLeft, CropHandle::left};
    return cases;
}

QPointF point(CropHandle handle, const QRectF& rect)
{
    // Fractions of the width and height, in case order.
    static const double fractions[][2] = {{0, 0}, {0.5, 0}, {1, 0}, {1, 0.5}, {1, 1}, {0.5, 1}, {0, 1}, {0, 0.5}};
    // The right handle is number 3 and reads {1, 0.5}; on a 100 × 40 rectangle at (10, 20) it sits
    // at (110, 40).
    const auto& f = fractions[static_cast<int>(handle)];
    return QPointF(rect.x() + f[0] * rect.width(), rect.y() + f[1] * rect.height());
}

} // namespace vesk::CropHandles
