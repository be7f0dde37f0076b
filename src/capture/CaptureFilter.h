#pragma once

#include "platform/screen/ScreenDisplay.h"
#include "platform/screen/ScreenMask.h"
#include "platform/screen/ScreenWindow.h"

#include <QImage>
#include <QRegion>
#include <QSet>

#include <optional>

namespace vesk {

// What a display capture may show. X11 cannot leave windows out of a grab, so a clean-desktop filter is
// applied to the grabbed pixels: everything no included window covers becomes the background. Where an
// excluded window lay over an included one, that part shows the background too, since the pixels of the
// window below were never drawn. Without the clean desktop the grab is kept as it is, but for the excluded
// windows still on screen (Vesk's own, banners a recording leaves out) and the top panel when the menu bar
// is left out, which become the background the same way. Stills hide Vesk's windows around the grab;
// a recording cannot, and its controls stay on screen.
struct CaptureFilter {
    ScreenDisplay display;
    bool cleanDesktop = false;
    QList<ScreenWindow> windows;  // on-screen windows, bottom to top
    QSet<quint32> included;       // ids of the windows a clean desktop keeps
    QSet<quint32> excluded;       // ids of the windows never shown, with or without the clean desktop
    std::optional<QImage> wallpaper;  // the custom clean-desktop picture as drawn over the whole display
    bool includeMenuBar = true;
    QSet<quint32> menuBar;        // ids of the top panels, which play the menu bar

    // The root pixels the included windows show, as seen through the windows stacked above them.
    QRegion keptRegion() const;
    // The root pixels the menu bar shows, as seen through the windows stacked above it.
    QRegion menuBarRegion() const;

    // The root pixels of `area` the filter leaves out: all a clean desktop does not keep, else the excluded
    // windows and the menu bar when it is not included.
    QRegion leftOut(const QRect& area) const;
    // What is painted over a grab of `area`: the wallpaper where there is one, else the background.
    ScreenMask mask(const QRect& area, const QColor& background) const;

    // Paints the background over what the filter leaves out of `image`, whose corner is at `origin` in
    // root pixels.
    void apply(QImage& image, QPoint origin, const QColor& background) const;
};

} // namespace vesk
