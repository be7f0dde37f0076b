#include "recording/capture/CameraOverlayRenderer.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace vesk {

namespace {

QPainterPath cameraShapePath(const QRectF& square, CameraShape shape)
{
    QPainterPath path;
    const double radius = cornerRadius(shape, square.width());
    path.addRoundedRect(square, radius, radius);
    return path;
}

} // namespace

QImage CameraOverlayRenderer::compose(const QImage& screen, const QImage& camera, const CameraOverlayOptions& options)
{
    const QSizeF size = screen.size();
    const QRectF square = options.topLeftRect(size);
    if (camera.isNull() || camera.width() <= 0 || camera.height() <= 0 || square.width() < 1) return screen;

    // The camera picture filling the square, cut to the shape with a smooth edge.
    const QSize tileSize(int(std::ceil(square.width())), int(std::ceil(square.height())));
    QImage tile(tileSize, QImage::Format_ARGB32_Premultiplied);
    tile.fill(Qt::transparent);
    {
        QPainter painter(&tile);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF local(QPointF(square.x() - std::floor(square.x()), square.y() - std::floor(square.y())), square.size());
        // The shape first, then the picture only where the shape is: a composition over the shape alone would
        // leave the picture in the corners outside it.
        painter.fillPath(cameraShapePath(local, options.shape), Qt::white);
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        const double scale = std::max(local.width() / camera.width(), local.height() / camera.height());
        const QSizeF drawn(camera.width() * scale, camera.height() * scale);
        QRectF target(QPointF(0, 0), drawn);
        target.moveCenter(local.center());
        if (options.mirrored) {
            painter.translate(local.center().x() * 2, 0);
            painter.scale(-1, 1);
        }
        painter.drawImage(target, camera);
    }

    QImage result = screen.convertToFormat(QImage::Format_RGB32);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::Antialiasing);
    const double border = std::max(std::min(size.width(), size.height()) * 0.002, 1.0);
    const QRectF outer = square.adjusted(-border, -border, border, border);
    painter.fillPath(cameraShapePath(outer, options.shape), Qt::white);
    painter.drawImage(QPointF(std::floor(square.x()), std::floor(square.y())), tile);
    return result;
}

} // namespace vesk
