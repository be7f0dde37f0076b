#pragma once

#include "platform/media/VideoWriter.h"

#include <QImage>
#include <QRect>
#include <QRectF>

#include <functional>
#include <vector>

class QPainter;
struct AVFrame;

namespace vesk::media {

// Frames decoded pictures on a fixed canvas without leaving the encoder's format: the canvas is converted
// once; each picture is scaled from 4:2:0 straight into its place, and only where the canvas shows through
// it (rounded corners, the edges of the place) are the two mixed. Immutable once made.
class VideoCanvas {
public:
    // `background`: the canvas, an opaque picture of the writer's encoded size, or null when pictures fill
    // the whole frame. `content`: where a picture goes on it. `shows`: an Alpha8 picture of the encoded size
    // telling how much of the picture shows over the background at each pixel; null shows it whole on the
    // pixels whose centres lie inside `content`.
    VideoCanvas(const VideoWriter& writer, const QImage& background, const QRectF& content, const QImage& shows);

    // Whether pictures stored like this frame can be framed: 4:2:0 in BT.709 limited range.
    static bool takes(const AVFrame* frame);

    // `window` of the source (in its pixels) scaled into the content over the background, after `draw`
    // painted over `area` of the source (in its coordinates, the source itself left as it is); null for a
    // source it does not take. Safe on any thread while the writer lives.
    VideoWriter::Picture compose(const AVFrame* source, const QRectF& window, const QRect& area,
                                 const std::function<void(QPainter& painter)>& draw) const;

private:
    // A pixel, or a 2 × 2 block of them, and how much of the picture shows there: out of 255 for a pixel,
    // out of 4 × 255 for a block.
    struct Share {
        int x = 0;
        int y = 0;
        int shown = 0;
    };

    const VideoWriter& writer_;
    VideoWriter::Picture background_;
    QRectF content_;
    // The pixels a picture reaches.
    QRect pixels_;
    std::vector<Share> lumaShares_;
    std::vector<Share> colourShares_;
};

} // namespace vesk::media
