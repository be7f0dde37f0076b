#include "capture/CaptureFilter.h"

#include <QPainter>

namespace vesk {

namespace {

// What the chosen windows show of the screen, bottom to top: each window above one of them hides it.
QRegion visibleRegion(const QList<ScreenWindow>& windows, const QSet<quint32>& chosen)
{
    QRegion visible;
    for (const ScreenWindow& window : windows) {
        if (chosen.contains(window.id)) {
            visible += window.frameRect;
        } else {
            visible -= window.frameRect;
        }
    }
    return visible;
}

} // namespace

QRegion CaptureFilter::keptRegion() const
{
    return visibleRegion(windows, included);
}

QRegion CaptureFilter::menuBarRegion() const
{
    return visibleRegion(windows, menuBar);
}

void CaptureFilter::apply(QImage& image, QPoint origin, const QColor& background) const
{
    const QRegion area(QRect(origin, image.size()));
    QRegion outside;
    if (cleanDesktop) {
        outside = area - keptRegion();
    } else if (!includeMenuBar) {
        outside = area & menuBarRegion();
    }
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
