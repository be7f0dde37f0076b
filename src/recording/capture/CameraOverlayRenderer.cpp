/*
 * Builds the shape masks for one screen size in the constructor and uses them to draw camera
 * pictures. `draw` takes one of two paths: an RGB32 picture of exactly `cameraSize()` is cut by
 * `shaped` and placed unscaled by `drawShaped`, while any other is scaled into a temporary tile
 * and cut there. Both paths paint the filled outline shape first, so that only its rim stays
 * visible around the camera.
 */
#include "recording/capture/CameraOverlayRenderer.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace vesk {

namespace {

// A shape filled white with a smooth edge, on a transparent picture covering `pixels`.
QImage whiteShape(const QRectF& square, CameraShape shape, const QRect& pixels)
{
    QImage picture(pixels.size(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    const double radius = cornerRadius(shape, square.width());
    path.addRoundedRect(square.translated(-pixels.topLeft()), radius, radius);
    painter.fillPath(path, Qt::white);
    return picture;
}

} // namespace

CameraOverlayRenderer::CameraOverlayRenderer(QSize size, const CameraOverlayOptions& options)
    : options_(options)
    , square_(options.topLeftRect(QSizeF(size)))
{
    // Leaves `area_` empty, which the drawing methods take as nothing to draw.
    if (square_.width() < 1) return;
    // A 1920×1080 screen gives 1080 × 0.002 = 2.16 pixels; for 320×240 the 0.48 is raised to 1.
    const double border = std::max(std::min(size.width(), size.height()) * 0.002, 1.0);
    const QRectF outer = square_.adjusted(-border, -border, border, border);
    // A pixel more on every side for the smoothed edge.
    area_ = outer.toAlignedRect().adjusted(-1, -1, 1, 1) & QRect(QPoint(0, 0), size);
    // A square from 100.4, 200 wide, covers the pixels 100 to 301, so this tile is 201 wide, while
    // `cameraSize()` is 200 and `placed_` is at 100. Each needs its own mask.
    tile_ = square_.toAlignedRect();
    shape_ = whiteShape(square_, options.shape, tile_);
    placed_ = square_.topLeft().toPoint();
    // `cameraSize()` reads `area_`, so this has to come after `area_` is set.
    placedShape_ = whiteShape(square_, options.shape, QRect(placed_, cameraSize()));
    outline_ = whiteShape(outer, options.shape, area_);
}

QImage CameraOverlayRenderer::compose(const QImage& screen, const QImage& camera, const CameraOverlayOptions& options)
{
    const CameraOverlayRenderer renderer(screen.size(), options);
    if (renderer.area().isEmpty() || camera.isNull()) return screen;
    QImage result = screen.convertToFormat(QImage::Format_RGB32);
    QPainter painter(&result);
    renderer.draw(painter, camera);
    return result;
}

QSize CameraOverlayRenderer::cameraSize() const
{
    if (area_.isEmpty()) return {};
    return QSize(int(std::lround(square_.width())), int(std::lround(square_.height())));
}

bool CameraOverlayRenderer::fitsSquare(const QImage& camera) const
{
    return !area_.isEmpty() && camera.size() == cameraSize() && camera.format() == QImage::Format_RGB32;
}

QImage CameraOverlayRenderer::shaped(QImage camera) const
{
    if (!fitsSquare(camera)) return {};
    // The cut needs an alpha channel, which RGB32 lacks.
    camera.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied); // opaque: the same values
    // Mirrored before the cut, so that the mask keeps its place on the screen's pixels.
    if (options_.mirrored) camera = std::move(camera).mirrored(true, false);
    {
        QPainter cut(&camera);
        // Keeps the camera's pixels in proportion to the mask's alpha: whole inside, partly on the
        // edge, none outside.
        cut.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        cut.drawImage(0, 0, placedShape_);
    }
    return camera;
}

void CameraOverlayRenderer::drawShaped(QPainter& painter, const QImage& shaped) const
{
    if (area_.isEmpty() || shaped.isNull()) return;
    painter.drawImage(area_.topLeft(), outline_);
    painter.drawImage(placed_, shaped);
}

void CameraOverlayRenderer::draw(QPainter& painter, QImage camera) const
{
    if (area_.isEmpty() || camera.isNull() || camera.width() <= 0 || camera.height() <= 0) return;

    // A picture of the square's size is cut to the shape where it is and drawn on whole pixels: nothing
    // scaled, nothing new made for it.
    if (fitsSquare(camera)) {
        drawShaped(painter, shaped(std::move(camera)));
        return;
    }
    painter.drawImage(area_.topLeft(), outline_);

    // Any other picture filling the square, then cut to the shape.
    QImage tile(tile_.size(), QImage::Format_ARGB32_Premultiplied);
    tile.fill(Qt::transparent);
    {
        QPainter tilePainter(&tile);
        tilePainter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF local = square_.translated(-tile_.topLeft());
        // The larger scale fills the square and lets the rest overflow: 1280×720 into a square of
        // 200 takes 200 / 720, giving about 355.6×200, with 77.8 pixels lost on each side.
        const double scale = std::max(local.width() / camera.width(), local.height() / camera.height());
        QRectF target(QPointF(0, 0), QSizeF(camera.width() * scale, camera.height() * scale));
        target.moveCenter(local.center());
        if (options_.mirrored) {
            // Together with the scale by -1 this maps x to twice the centre minus x, so the
            // picture flips about the square's own middle.
            tilePainter.translate(local.center().x() * 2, 0);
            tilePainter.scale(-1, 1);
        }
        tilePainter.drawImage(target, camera);
        // The mask is already in the tile's coordinates and must not be mirrored.
        tilePainter.resetTransform();
        tilePainter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        tilePainter.drawImage(0, 0, shape_);
    }
    painter.drawImage(tile_.topLeft(), tile);
}

} // namespace vesk
