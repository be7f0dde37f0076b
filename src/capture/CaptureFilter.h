#pragma once

#include "platform/screen/ScreenDisplay.h"
#include "platform/screen/ScreenWindow.h"

#include <QImage>
#include <QRegion>
#include <QSet>

#include <optional>

namespace vesk {

// What a display capture may show. X11 cannot leave windows out of a grab, so a clean-desktop filter is
// applied to the grabbed pixels: everything no included window covers becomes the background. Where an
// excluded window lay over an included one, that part shows the background too, since the pixels of the
// window below were never drawn. Without the clean desktop the grab is kept as it is, but for the top
// panel when the menu bar is left out, which becomes the background the same way: the callers hide
// Vesk's own windows around the grab, and other panels and notification banners stay in it.
struct CaptureFilter {
    ScreenDisplay display;
    bool cleanDesktop = false;
    QList<ScreenWindow> windows;  // on-screen windows, bottom to top
    QSet<quint32> included;       // ids of the windows a clean desktop keeps
    std::optional<QImage> wallpaper;  // the custom clean-desktop picture as drawn over the whole display
    bool includeMenuBar = true;
    QSet<quint32> menuBar;        // ids of the top panels, which play the menu bar

    // The root pixels the included windows show, as seen through the windows stacked above them.
    QRegion keptRegion() const;
    // The root pixels the menu bar shows, as seen through the windows stacked above it.
    QRegion menuBarRegion() const;

    // Paints the background over what the filter leaves out of `image`, whose corner is at `origin` in
    // root pixels: all a clean desktop does not keep, else the menu bar when it is not included.
    void apply(QImage& image, QPoint origin, const QColor& background) const;
};

} // namespace vesk
