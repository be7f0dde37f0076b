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
// window below were never drawn. Without the clean desktop the grab is kept as it is: the callers hide
// Vesk's own windows around it, and panels and notification banners cannot be taken out of it.
struct CaptureFilter {
    ScreenDisplay display;
    bool cleanDesktop = false;
    QList<ScreenWindow> windows;  // on-screen windows, bottom to top
    QSet<quint32> included;       // ids of the windows a clean desktop keeps
    std::optional<QImage> wallpaper;  // the custom clean-desktop picture as drawn over the whole display
    bool includeMenuBar = true;

    // The root pixels the included windows show, as seen through the windows stacked above them.
    QRegion keptRegion() const;

    // Paints the background over what a clean desktop leaves out of `image`, whose corner is at `origin`
    // in root pixels. Does nothing without the clean desktop.
    void apply(QImage& image, QPoint origin, const QColor& background) const;
};

} // namespace vesk
