#include "capture/CaptureFilter.h"

#include <QPainter>

namespace vesk {

QRegion CaptureFilter::keptRegion() const
{
    QRegion kept;
    for (const ScreenWindow& window : windows) {
        if (included.contains(window.id)) {
            kept += window.frameRect;
        } else {
            kept -= window.frameRect;
        }
    }
    return kept;
}

void CaptureFilter::apply(QImage& image, QPoint origin, const QColor& background) const
{
    if (!cleanDesktop) return;
    const QRegion outside = QRegion(QRect(origin, image.size())) - keptRegion();
    if (outside.isEmpty()) return;
    QPainter painter(&image);
    painter.translate(-origin);
    painter.setClipRegion(outside);
    if (wallpaper) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(display.nativeRect), *wallpaper);
    } else {
        painter.fillRect(QRect(origin, image.size()), background);
    }
}

} // namespace vesk
