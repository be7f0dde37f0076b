#include "recording/capture/CameraOverlayRenderer.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace vesk {

namespace {

QPainterPath cameraShapePath(const QRectF& square, CameraShape shape)
{
    QPainterPath path;
    const double radius = cornerRadius(shape, square.width());
    path.addRoundedRect(square, radius, radius);
    return path;
}

double outlineWidth(QSizeF size)
{
    return std::max(std::min(size.width(), size.height()) * 0.002, 1.0);
}

} // namespace

QImage CameraOverlayRenderer::compose(const QImage& screen, const QImage& camera, const CameraOverlayOptions& options)
{
    if (area(screen.size(), options).isEmpty() || camera.isNull()) return screen;
    QImage result = screen.convertToFormat(QImage::Format_RGB32);
    QPainter painter(&result);
    draw(painter, screen.size(), camera, options);
    return result;
}

QRect CameraOverlayRenderer::area(QSize size, const CameraOverlayOptions& options)
{
    const QRectF square = options.topLeftRect(QSizeF(size));
    if (square.width() < 1) return {};
    const double border = outlineWidth(QSizeF(size));
    // A pixel more on every side for the smoothed edge.
    const QRect outer = square.adjusted(-border, -border, border, border).toAlignedRect().adjusted(-1, -1, 1, 1);
    return outer & QRect(QPoint(0, 0), size);
}

void CameraOverlayRenderer::draw(QPainter& painter, QSize size, const QImage& camera, const CameraOverlayOptions& options)
{
    const QRectF square = options.topLeftRect(QSizeF(size));
    if (camera.isNull() || camera.width() <= 0 || camera.height() <= 0 || square.width() < 1) return;

    // The camera picture filling the square, cut to the shape with a smooth edge.
    const QSize tileSize(int(std::ceil(square.width())), int(std::ceil(square.height())));
    QImage tile(tileSize, QImage::Format_ARGB32_Premultiplied);
    tile.fill(Qt::transparent);
    {
        QPainter tilePainter(&tile);
        tilePainter.setRenderHint(QPainter::SmoothPixmapTransform);
        tilePainter.setRenderHint(QPainter::Antialiasing);
        const QRectF local(QPointF(square.x() - std::floor(square.x()), square.y() - std::floor(square.y())), square.size());
        // The shape first, then the picture only where the shape is: a composition over the shape alone would
        // leave the picture in the corners outside it.
        tilePainter.fillPath(cameraShapePath(local, options.shape), Qt::white);
        tilePainter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        const double scale = std::max(local.width() / camera.width(), local.height() / camera.height());
        const QSizeF drawn(camera.width() * scale, camera.height() * scale);
        QRectF target(QPointF(0, 0), drawn);
        target.moveCenter(local.center());
        if (options.mirrored) {
            tilePainter.translate(local.center().x() * 2, 0);
            tilePainter.scale(-1, 1);
        }
        tilePainter.drawImage(target, camera);
    }

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const double border = outlineWidth(QSizeF(size));
    const QRectF outer = square.adjusted(-border, -border, border, border);
    painter.fillPath(cameraShapePath(outer, options.shape), Qt::white);
    painter.drawImage(QPointF(std::floor(square.x()), std::floor(square.y())), tile);
    painter.restore();
}

} // namespace vesk
