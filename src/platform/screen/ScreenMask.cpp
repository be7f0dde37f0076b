/*
 * Covers the part of a root-pixel region that falls inside an image.
 */
#include "platform/screen/ScreenMask.h"

#include <QPainter>

namespace vesk {

void ScreenMask::apply(QImage& image, QPoint origin) const
{
    const QRegion painted = region & QRect(origin, image.size());
    if (painted.isEmpty()) return;
    QPainter painter(&image);
    // Source mode replaces the pixels, so a translucent colour or picture lets nothing beneath
    // show through.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRect& rect : painted) {
        if (picture.isNull()) {
            painter.fillRect(rect.translated(-origin), background);
        } else {
            painter.drawImage(rect.topLeft() - origin, picture, rect.translated(-pictureOrigin));
        }
    }
}

} // namespace vesk
