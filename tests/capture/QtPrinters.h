#pragma once

#include <QPointF>
#include <QRectF>

#include <ostream>

// Readable failure messages for the geometry values these tests compare.
inline void PrintTo(const QRectF& r, std::ostream* out)
{
    *out << "QRectF(" << r.x() << ", " << r.y() << ", " << r.width() << " x " << r.height() << ")";
}

inline void PrintTo(const QPointF& p, std::ostream* out)
{
    *out << "QPointF(" << p.x() << ", " << p.y() << ")";
}
