/*
 * Checks the source size and framing options, then picks a canvas size for the chosen shape,
 * rounds it down to even sides and fits the video centred inside the margin. Results are computed
 * once in the constructor and only read afterwards.
 */
#include "recording/edit/RecordingCanvasGeometry.h"

#include "library/VeskError.h"

#include <algorithm>
#include <cmath>

namespace vesk {

namespace {

constexpr double canvasLongestSide = 3840;

// False for NaN, so a padding or corner value that is not a number is refused as well.
bool withinRange(double value, double low, double high)
{
    return value >= low && value <= high;
}

} // namespace

RecordingCanvasGeometry::RecordingCanvasGeometry(QSizeF source, const RecordingCanvasOptions& options)
{
    const double w = source.width();
    const double h = source.height();
    if (!withinRange(options.padding, 0, 0.18) || !withinRange(options.corners, 0, 0.12) || !std::isfinite(w)
        || !std::isfinite(h) || !withinRange(w, 2, 16384) || !withinRange(h, 2, 16384)) {
        throw VeskError(invalidSentence());
    }
    // The source size passes through as it is, without the even rounding or the 3840 limit applied
    // below, and the radius stays 0.
    if (!options.enabled) {
        size_ = source;
        content_ = QRectF(0, 0, w, h);
        return;
    }

    double width = 0;
    double height = 0;
    const double longer = std::min(std::max(w, h), canvasLongestSide);
    switch (options.format) {
    case RecordingCanvasFormat::original: {
        // The margin is measured on the source; the grown canvas is only ever scaled down to fit.
        const double grow = 2 * options.padding * std::min(w, h);
        const double grownWidth = w + grow;
        const double grownHeight = h + grow;
        const double scale = std::min(canvasLongestSide / std::max(grownWidth, grownHeight), 1.0);
        width = grownWidth * scale;
        height = grownHeight * scale;
        break;
    }
    case RecordingCanvasFormat::square:
        width = height = longer;
        break;
    case RecordingCanvasFormat::wide:
    case RecordingCanvasFormat::portrait: {
        // Whole units keep the sides at exactly 16:9 or 9:16: a longer side of 1900 gives unit 59
        // and a wide canvas of 1888 x 1062. A source under 32 pixels still gets one unit, 32 x 18.
        const double unit = std::max(std::floor(longer / 32), 1.0);
        const bool wide = options.format == RecordingCanvasFormat::wide;
        width = (wide ? 32 : 18) * unit;
        height = (wide ? 18 : 32) * unit;
        break;
    }
    }
    // Video encoders want even sides.
    width = std::max(2 * std::floor(width / 2), 2.0);
    height = std::max(2 * std::floor(height / 2), 2.0);
    size_ = QSizeF(width, height);

    // The margin is now measured on the canvas, so in the original shape the video shrinks a
    // little. With padding 0.08, a 1920 x 1080 source gets a 2092 x 1252 canvas and an inset of
    // 100.16; the height left is 1051.68, so the fit is about 0.974.
    const double inset = options.padding * std::min(width, height);
    // Never drawn larger than its own pixels: a small recording stays at its size, centred.
    const double fit = std::min({(width - 2 * inset) / w, (height - 2 * inset) / h, 1.0});
    content_ = QRectF((width - w * fit) / 2, (height - h * fit) / 2, w * fit, h * fit);
    radius_ = options.corners * std::min(w * fit, h * fit);
}

bool RecordingCanvasGeometry::operator==(const RecordingCanvasGeometry& other) const
{
    return size_.width() == other.size_.width() && size_.height() == other.size_.height()
        && content_.x() == other.content_.x() && content_.y() == other.content_.y()
        && content_.width() == other.content_.width() && content_.height() == other.content_.height()
        && radius_ == other.radius_;
}

QString RecordingCanvasGeometry::invalidSentence()
{
    return QStringLiteral("This recording’s dimensions or framing settings are invalid.");
}

} // namespace vesk
