#pragma once

#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>
#include <utility>

namespace vesk {

// Where pin windows go. Pure functions in the pins' screen space: points, origin at the bottom-left corner
// of the primary display, y upwards. Widths and heights are magnitudes, and minimum and maximum x and y
// are those of the rectangle with a non-negative size. A missing answer is an empty result.
struct PinPlacement {
    struct Display {
        // The display's number as decimal text; empty when there is none.
        QString id;
        // The display without panels and docks.
        QRectF visible;
        // Pixels per point.
        double scale = 1;

        bool operator==(const Display&) const = default;
    };

    // Origin as stored, width and height all finite and of magnitude below 10,000,000.
    static bool finite(const QRectF& rect);
    // The frame of a new pin showing an image of `image` (taken as points) on a display: at most
    // 600 x 560 inside a 12-point margin, never enlarged except to the 120 x 80 minimum, centred.
    static QRectF fit(QSizeF image, const QRectF& visible);
    // The frame shrunk (never enlarged) and moved the shortest way into the visible frame.
    static QRectF clamp(const QRectF& frame, const QRectF& visible);
    // The usable display with the preferred id, else the one sharing the largest area with the frame (the
    // earliest on ties); none when no display is usable.
    static std::optional<Display> display(const QRectF& frame, const QString& preferred, const QList<Display>& displays);
    // A moved frame with the display it now belongs to, pulled back onto that display when it overlaps it no more.
    static std::optional<std::pair<QRectF, Display>> moved(const QRectF& frame, const QList<Display>& displays);

    // The area two rectangles share; 0 when they only touch.
    static double overlap(const QRectF& a, const QRectF& b);
};

} // namespace vesk
