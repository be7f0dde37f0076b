#pragma once

#include "platform/screen/ScreenComposition.h"
#include "platform/screen/ScreenDisplay.h"
#include "platform/screen/ScreenMask.h"
#include "platform/screen/ScreenWindow.h"

#include <QImage>
#include <QRegion>
#include <QSet>

#include <optional>

namespace vesk {

// What a display capture may show. Where the grabber composes, the picture is built from the windows the
// filter keeps (its composition), so a window left out shows what lies under it, and only a clean desktop
// has anything painted over: wherever no included window lies. Where it does not, the grab is the screen as
// it shows, and the filter is applied to its pixels: for a clean desktop everything no included window
// covers becomes the background (where an excluded window lay over an included one too, since those pixels
// were never drawn); else the excluded windows still on screen (Vesk's own, banners a recording leaves out)
// and the top panel when the menu bar is left out become the background the same way.
struct CaptureFilter {
    ScreenDisplay display;
    bool cleanDesktop = false;
    QList<ScreenWindow> windows;  // on-screen windows, bottom to top
    QSet<quint32> included;       // ids of the windows a clean desktop keeps
    QSet<quint32> excluded;       // ids of the windows never shown, with or without the clean desktop
    std::optional<QImage> wallpaper;  // the custom clean-desktop picture as drawn over the whole display
    bool includeMenuBar = true;
    QSet<quint32> menuBar;        // ids of the top panels, which play the menu bar
    // A still of one window's frame: where the grabber composes, the window alone, covered or not; else the
    // screen as it shows there. Nothing is painted over it.
    std::optional<quint32> window;

    // The root pixels the included windows show, as seen through the windows stacked above them.
    QRegion keptRegion() const;
    // The root pixels the menu bar shows, as seen through the windows stacked above it.
    QRegion menuBarRegion() const;

    // The windows a composed picture is built from.
    ScreenComposition composition() const;

    // The root pixels of `area` still to be painted over a grab, `composed` or not: all a clean desktop
    // does not keep, else the excluded windows and the menu bar when it is not included (nothing of
    // those in a composed picture).
    QRegion leftOut(const QRect& area, bool composed) const;
    // What is painted over a grab of `area`: the wallpaper where there is one, else the background.
    ScreenMask mask(const QRect& area, const QColor& background, bool composed) const;

    // Paints the background over what the filter leaves out of `image`, whose corner is at `origin` in
    // root pixels.
    void apply(QImage& image, QPoint origin, const QColor& background, bool composed) const;
};

} // namespace vesk
