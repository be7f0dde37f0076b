#pragma once

#include "recording/edit/RecordingCanvasGeometry.h"
#include "recording/edit/RecordingCanvasOptions.h"

#include <QBrush>
#include <QImage>
#include <QRectF>

class QPainter;

namespace vesk {

// Draws framed frames: the gradient, the soft shadow under the video and the video in its rounded rectangle.
// Everything that depends only on the framing (gradient and shadow) is drawn once, when the renderer is made;
// each frame then costs one scaled, clipped draw. Immutable: renders on any thread, concurrently.
class RecordingCanvasRenderer {
public:
    RecordingCanvasRenderer(const RecordingCanvasOptions& options, const RecordingCanvasGeometry& geometry);

    // The framed canvas with `window` of the image (the whole image when empty) filling the content rectangle.
    // With framing off: the image itself, uncropped and unscaled, whatever the window.
    QImage compose(const QImage& image, const QRectF& window = {}) const;

    // The canvas without any video: gradient and shadow; null with framing off.
    const QImage& background() const { return background_; }
    // How much of the video shows at each pixel of the canvas, as alpha (Alpha8): none outside the content,
    // part of it at the rounded corners' smoothed edges; null with framing off.
    QImage videoShare() const;

private:
    // The background again outside each rounded corner of the content, with smoothed edges.
    void paintCorners(QPainter& painter, const QBrush& brush) const;

    RecordingCanvasGeometry geometry_;
    QImage background_;
};

} // namespace vesk
