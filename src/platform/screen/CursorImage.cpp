/*
 * Paints the pointer with its hot spot on the position; a null picture leaves the target
 * untouched.
 */
#include "platform/screen/CursorImage.h"

#include <QPainter>

namespace vesk {

void CursorImage::paint(QImage& target, QPoint origin) const
{
    if (image.isNull()) return;
    QPainter painter(&target);
    painter.drawImage(position - hotspot - origin, image);
}

} // namespace vesk
