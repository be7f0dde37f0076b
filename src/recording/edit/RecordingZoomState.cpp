/*
 * Turns a zoom state into a crop: window() picks the part of the frame to show and render()
 * stretches it over an image of the original size.
 */
#include "recording/edit/RecordingZoomState.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace vesk {

bool RecordingZoomState::zoomed() const
{
    return scale > 1.000001;
}

QRectF RecordingZoomState::window(const QRectF& extent) const
{
    if (!zoomed()) return extent;
    const double half = 0.5 / scale;
    // At scale 2, half is 0.25, so a focus at 0.1 moves to 0.25 and the window starts at the edge.
    const auto centre = [&](double value) { return std::isnan(value) ? half : std::clamp(value, half, 1 - half); };
    const double left = centre(x) - half;
    const double top = centre(y) - half;
    return QRectF(extent.x() + left * extent.width(), extent.y() + top * extent.height(), extent.width() / scale,
                  extent.height() / scale);
}

QImage RecordingZoomState::render(const QImage& image) const
{
    if (!zoomed() || image.isNull()) return image;
    QImage result(image.size(), image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    QPainter painter(&result);
    // Replaces the new image's uninitialised pixels instead of blending with them.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF whole(0, 0, image.width(), image.height());
    painter.drawImage(QRectF(result.rect()), image, window(whole));
    painter.end();
    // Set after painting, since a painter scales its coordinates by this ratio and the target is
    // given in pixels.
    result.setDevicePixelRatio(image.devicePixelRatio());
    return result;
}

} // namespace vesk
