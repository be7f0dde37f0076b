#pragma once

#include "capture/CaptureConfiguration.h"
#include "capture/CaptureFilter.h"
#include "capture/CaptureSettings.h"

namespace vesk {

class CaptureWallpaper;

// The content filter and stream background of every display-based capture, from the capture settings.
class CaptureAppearance {
public:
    // The filter for one display. `windows` is the window list the caller took (bottom to top); `recording`
    // is true for screen recordings. Own windows are always left out, and so are notifications in recordings
    // with banners hidden; for a clean desktop the windows of every other program are kept except those,
    // desktop windows (the wallpaper) and dock and panel windows (a top panel is the menu bar and is kept
    // when it is shown).
    static CaptureFilter filter(const QList<ScreenWindow>& windows, const ScreenDisplay& display, bool recording,
                                const CaptureWallpaper* wallpaper, const CaptureSettings& settings);

    // Sets the background colour of clean-desktop captures; leaves the configuration alone otherwise.
    static void configure(CaptureConfiguration& configuration, const CaptureSettings& settings);
};

} // namespace vesk
