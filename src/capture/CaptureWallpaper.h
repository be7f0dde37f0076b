#pragma once

#include "capture/CaptureSettings.h"
#include "platform/screen/ScreenDisplay.h"

#include <QImage>

#include <qcoro/qcorotask.h>

#include <optional>

namespace vesk {

// The user's own picture where the desktop would be, for clean-desktop captures with the "Custom image"
// background. The grab shows it wherever no included window covers the display (CaptureFilter), so nothing
// is put on screen and there is nothing to take down: dropping the object is enough.
class CaptureWallpaper {
public:
    // None when no wallpaper is wanted. Otherwise loads "Assets/CaptureBackground.png" of the library folder
    // off the main thread. Throws VeskError "The selected display disconnected. Try the capture again." when
    // the display is gone (before loading anything), and the loader's error.
    static QCoro::Task<std::optional<CaptureWallpaper>> prepare(ScreenDisplay display, CaptureSettings settings,
                                                                QString libraryFolder);

    CaptureWallpaper(QImage image, ScreenDisplay display);

    const QImage& image() const { return image_; }
    const ScreenDisplay& display() const { return display_; }

    // The display as the wallpaper covers it, in its pixels: white, then the picture scaled to cover the
    // whole display with its aspect ratio kept, centred, the overflow cut off.
    QImage drawn() const;

private:
    QImage image_;
    ScreenDisplay display_;
};

} // namespace vesk
