#pragma once

#include <QColor>
#include <QImage>

namespace vesk::test {

// A premultiplied image of one colour.
inline QImage solid(int width, int height, QColor colour = Qt::red)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

} // namespace vesk::test
