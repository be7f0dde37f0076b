/*
 * Turns the filter's stacked windows into what a grab needs: the window ids a composed picture is
 * built from, and the region to paint over afterwards. apply() takes the image's rectangle in root
 * pixels, has mask() fill it through leftOut(), and paints the result.
 */
#include "capture/CaptureFilter.h"

namespace vesk {

namespace {

// What the chosen windows show of the screen, bottom to top: each window above one of them hides it.
QRegion visibleRegion(const QList<ScreenWindow>& windows, const QSet<quint32>& chosen)
{
    QRegion visible;
    // The order matters: a chosen window spanning 0 to 100, then another above it from 50, leaves
    // 0 to 50.
    for (const ScreenWindow& window : windows) {
        if (chosen.contains(window.id)) {
            visible += window.frameRect;
        } else {
            visible -= window.frameRect;
        }
    }
    return visible;
}

} // namespace

QRegion CaptureFilter::keptRegion() const
{
    return visibleRegion(windows, included);
}

QRegion CaptureFilter::menuBarRegion() const
{
    return visibleRegion(windows, menuBar);
}

ScreenComposition CaptureFilter::composition() const
{
    ScreenComposition composition;
    composition.leftOut = excluded;
    if (!includeMenuBar) composition.leftOut += menuBar;
    if (cleanDesktop) composition.only = included;
    // Set last, so a single window overrides the clean desktop's choice.
    if (window) composition.only = QSet<quint32>{*window};
    return composition;
}

QRegion CaptureFilter::leftOut(const QRect& area, bool composed) const
{
    if (window) return {};
    if (composed) {
        if (!cleanDesktop) return {};
        // Nothing is drawn over a kept window: all of it shows.
        QRegion kept;
        for (const ScreenWindow& shown : windows) {
            if (included.contains(shown.id)) kept += shown.frameRect;
        }
        return QRegion(area) - kept;
    }
    if (cleanDesktop) return QRegion(area) - keptRegion();
    QRegion out = visibleRegion(windows, excluded);
    if (!includeMenuBar) out += menuBarRegion();
    // Windows may reach past the grabbed area, so the region is trimmed to it.
    return out & area;
}

ScreenMask CaptureFilter::mask(const QRect& area, const QColor& background, bool composed) const
{
    ScreenMask mask;
    mask.region = leftOut(area, composed);
    mask.background = background;
    if (wallpaper) {
        mask.picture = *wallpaper;
        // The picture covers the whole display, so it is anchored at the display's corner even
        // when the area is only part of it.
        mask.pictureOrigin = display.nativeRect.topLeft();
    }
    return mask;
}

void CaptureFilter::apply(QImage& image, QPoint origin, const QColor& background, bool composed) const
{
    const QRect area(origin, image.size());
    mask(area, background, composed).apply(image, origin);
}

} // namespace vesk
