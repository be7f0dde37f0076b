#include "recording/edit/RecordingCanvasRenderer.h"

#include "library/DropShadow.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace vesk {

namespace {

constexpr double shadowOpacity = 0.24;
constexpr double shadowSigmaShare = 0.035;
constexpr double shadowDrop = 0.55;

QPainterPath roundedContent(const QRectF& content, double radius)
{
    QPainterPath path;
    path.addRoundedRect(content, radius, radius);
    return path;
}

} // namespace

RecordingCanvasRenderer::RecordingCanvasRenderer(const RecordingCanvasOptions& options,
                                                 const RecordingCanvasGeometry& geometry)
    : geometry_(geometry)
{
    if (!options.enabled) return;
    const QSize size(int(std::ceil(geometry.size().width())), int(std::ceil(geometry.size().height())));
    background_ = QImage(size, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&background_);
    // The first colour at the top-left corner, the second at the bottom-right one.
    const auto [first, second] = colors(options.background);
    QLinearGradient gradient(QPointF(0, 0), QPointF(geometry.size().width(), geometry.size().height()));
    gradient.setColorAt(0, first);
    gradient.setColorAt(1, second);
    painter.fillRect(background_.rect(), gradient);
    painter.end();

    if (options.shadow && options.padding > 0) {
        const QRectF content = geometry.content();
        const double sigma = std::max(std::min(content.width(), content.height()) * shadowSigmaShare, 1.0);
        // The rounded rectangle as a layer whose top-left pixel is the content's, its fraction kept inside.
        const QPoint origin(int(std::floor(content.x())), int(std::floor(content.y())));
        const QRectF local = content.translated(-origin);
        QImage layer(int(std::ceil(local.right())), int(std::ceil(local.bottom())), QImage::Format_ARGB32_Premultiplied);
        layer.fill(Qt::transparent);
        QPainter mask(&layer);
        mask.setRenderHint(QPainter::Antialiasing);
        mask.fillPath(roundedContent(local, geometry.radius()), Qt::white);
        mask.end();
        DropShadow::draw(background_, layer, origin, QPoint(0, int(std::lround(shadowDrop * sigma))), 2 * sigma,
                         QColor::fromRgbF(0, 0, 0, float(shadowOpacity)));
    }
    // Opaque from here on: frames are drawn onto it faster, and encoders take it as it is.
    background_ = background_.convertToFormat(QImage::Format_RGB32);
}

QImage RecordingCanvasRenderer::compose(const QImage& image, const QRectF& window) const
{
    if (background_.isNull() || image.isNull()) return image;
    const QRectF source = window.isEmpty() ? QRectF(0, 0, image.width(), image.height()) : window;
    QImage canvas = background_;
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The video as one plain scaled draw, then the background again outside each rounded corner, with
    // antialiased edges: much cheaper than filling the whole rounded shape with the frame as a texture.
    painter.drawImage(geometry_.content(), image, source);
    paintCorners(painter, QBrush(background_));
    painter.end();
    return canvas;
}

void RecordingCanvasRenderer::paintCorners(QPainter& painter, const QBrush& brush) const
{
    const QRectF content = geometry_.content();
    const double radius = std::min({geometry_.radius(), content.width() / 2, content.height() / 2});
    if (radius <= 0) return;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(brush);
    QPainterPath outside;
    const QSizeF corner(radius, radius);
    for (const QPointF& at : {content.topLeft(), QPointF(content.right() - radius, content.top()),
                              QPointF(content.left(), content.bottom() - radius),
                              QPointF(content.right() - radius, content.bottom() - radius)}) {
        outside.addRect(QRectF(at, corner));
    }
    painter.drawPath(outside.subtracted(roundedContent(content, radius)));
}

QImage RecordingCanvasRenderer::videoShare() const
{
    if (background_.isNull()) return {};
    // Drawn as a frame is composed: a white picture over nothing, then nothing again outside the corners.
    QImage drawn(background_.size(), QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    QImage white(1, 1, QImage::Format_RGB32);
    white.fill(Qt::white);
    QPainter painter(&drawn);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(geometry_.content(), white, QRectF(0, 0, 1, 1));
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    paintCorners(painter, QBrush(Qt::transparent));
    painter.end();
    return drawn.convertToFormat(QImage::Format_Alpha8);
}

} // namespace vesk
