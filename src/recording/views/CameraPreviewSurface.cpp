/*
 * Paints the latest camera picture over black, scaled to cover the widget and flipped when
 * mirroring is on.
 */
#include "recording/views/CameraPreviewSurface.h"

#include <QPainter>

namespace vesk {

CameraPreviewSurface::CameraPreviewSurface(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("cameraPreviewSurface"));
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CameraPreviewSurface::setPicture(const QImage& picture)
{
    picture_ = picture;
    update();
}

void CameraPreviewSurface::setMirrored(bool mirrored)
{
    mirrored_ = mirrored;
    update();
}

void CameraPreviewSurface::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (picture_.isNull()) return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF area = rect();
    // The larger ratio covers both directions: a 640×480 picture in 472×270 scales by 0.7375 to
    // 472×354 and loses 42 at top and bottom.
    const double scale = std::max(area.width() / picture_.width(), area.height() / picture_.height());
    QRectF target(QPointF(0, 0), QSizeF(picture_.width() * scale, picture_.height() * scale));
    target.moveCenter(area.center());
    if (mirrored_) {
        // Flipping alone would put the picture left of x = 0; shifting by the full width first
        // brings it back into view.
        painter.translate(area.center().x() * 2, 0);
        painter.scale(-1, 1);
    }
    painter.drawImage(target, picture_);
}

} // namespace vesk
