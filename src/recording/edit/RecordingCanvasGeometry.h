#pragma once

#include "recording/edit/RecordingCanvasOptions.h"

#include <QRectF>
#include <QSizeF>
#include <QString>

namespace vesk {

// Where a framed recording goes: the canvas size (the render size of the framed video), the rectangle the
// video fills inside it, centred both ways so it reads the same from the top or the bottom, and its corner
// radius. The export, the editor's preview and every rendered frame use this one computation.
class RecordingCanvasGeometry {
public:
    // source is the displayed video size in pixels. Throws VeskError with invalidSentence() for options out of
    // range (framing on or off) or a side that is not finite or not within 2...16384.
    RecordingCanvasGeometry(QSizeF source, const RecordingCanvasOptions& options);

    QSizeF size() const { return size_; }
    QRectF content() const { return content_; }
    double radius() const { return radius_; }

    // Exact, component by component (Qt's own rectangle equality is fuzzy).
    bool operator==(const RecordingCanvasGeometry& other) const;

    static QString invalidSentence();

private:
    QSizeF size_;
    QRectF content_;
    double radius_ = 0;
};

} // namespace vesk
