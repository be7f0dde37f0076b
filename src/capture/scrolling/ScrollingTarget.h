#pragma once

#include "capture/scrolling/ScrollAxis.h"
#include "capture/scrolling/ScrollingWindow.h"

#include <QList>
#include <QRectF>

#include <optional>

namespace vesk {

// The other application's window that automatic scrolling drives, as it was when chosen, and the capture
// region over it (global points).
struct ScrollingTarget {
    ScrollingWindow window;
    QRectF region;

    // The frontmost window over the region when it is an ordinary window holding the whole region; none
    // when a panel, menu or a window covering part of the region is in front, or nothing is there.
    // Windows of `ownPid` and fully transparent ones are looked through.
    static std::optional<ScrollingTarget> select(const QRectF& region, const QList<ScrollingWindow>& windows,
                                                 qint32 ownPid);

    // Whether the window is still in place (same process and frame) with nothing in front of the region.
    bool isVisible(const QList<ScrollingWindow>& windows, qint32 ownPid) const;

    // One automatic step in points: 30% of the region along the axis, kept within 24...240.
    int step(ScrollAxis axis) const;
};

} // namespace vesk
