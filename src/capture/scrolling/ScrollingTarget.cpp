/*
 * Finds the window a capture region lies over, later checks that it is still uncovered, and sizes
 * one scroll step. Both searches stop at the first window that settles the answer, so the list
 * must run front to back.
 */
#include "capture/scrolling/ScrollingTarget.h"

#include <cmath>

namespace vesk {

namespace {

bool looksThrough(const ScrollingWindow& window, qint32 ownPid)
{
    return window.pid == ownPid || window.alpha <= 0;
}

} // namespace

std::optional<ScrollingTarget> ScrollingTarget::select(const QRectF& region, const QList<ScrollingWindow>& windows,
                                                       qint32 ownPid)
{
    for (const ScrollingWindow& window : windows) {
        if (looksThrough(window, ownPid) || !window.frame.intersects(region)) continue;
        if (window.layer == 0 && window.frame.contains(region)) return ScrollingTarget{window, region};
        return std::nullopt;
    }
    return std::nullopt;
}

bool ScrollingTarget::isVisible(const QList<ScrollingWindow>& windows, qint32 ownPid) const
{
    for (const ScrollingWindow& entry : windows) {
        if (looksThrough(entry, ownPid)) continue;
        // Reaching the target before any overlapping window proves the region is clear; a target
        // now fully transparent was skipped above and ends as not visible.
        if (entry.id == window.id) return entry.pid == window.pid && entry.frame == window.frame;
        if (entry.frame.intersects(region)) return false;
    }
    return false;
}

int ScrollingTarget::step(ScrollAxis axis) const
{
    const double extent = 0.3 * (axis == ScrollAxis::vertical ? region.height() : region.width());
    // A 600-point extent gives 180; 60 gives 18, raised to 24; 1000 gives 300, cut to 240.
    if (extent >= 240) return 240;
    return int(std::lround(std::max(extent, 24.0)));
}

} // namespace vesk
