/*
 * Sorts a window list into the id sets of a capture filter and picks the colour behind a clean
 * desktop. Neither function keeps state, so the result is only as fresh as the list and settings
 * passed in.
 */
#include "capture/CaptureAppearance.h"

#include "capture/CaptureWallpaper.h"

namespace vesk {

namespace {

// A panel along the display's top edge plays the part of the menu bar.
bool isTopPanel(const ScreenWindow& window, const ScreenDisplay& display)
{
    // On a display 1080 high, a 32-high panel at the top passes (32 < 540), while a full-height
    // side dock also touches the top but fails on height.
    return window.frameRect.top() <= display.nativeRect.top()
           && window.frameRect.height() < display.nativeRect.height() / 2;
}

} // namespace

CaptureFilter CaptureAppearance::filter(const QList<ScreenWindow>& windows, const ScreenDisplay& display,
                                        bool recording, const CaptureWallpaper* wallpaper,
                                        const CaptureSettings& settings)
{
    const bool hideBanners = recording && settings.hideNotificationBanners;
    CaptureFilter filter;
    filter.display = display;
    filter.cleanDesktop = settings.cleanDesktop;
    filter.includeMenuBar = settings.showMenuBar;
    for (const ScreenWindow& window : windows) {
        if (!window.onScreen) continue;
        // Excluded windows are listed too, in the caller's order; the id sets below tell them
        // apart.
        filter.windows.append(window);
        const bool excluded = window.own || (hideBanners && window.kind == WindowKind::notification);
        const bool menuBar = window.kind == WindowKind::dock && isTopPanel(window, display);
        // A dock window escapes the background only as a top panel with the menu bar shown.
        const bool background = window.kind == WindowKind::desktop
                                || (window.kind == WindowKind::dock && !(settings.showMenuBar && menuBar));
        // A background window that is not excluded lands in neither this set nor the included one.
        if (excluded) filter.excluded.insert(window.id);
        if (!excluded && !background) filter.included.insert(window.id);
        if (menuBar) filter.menuBar.insert(window.id);
    }
    if (settings.cleanDesktop && wallpaper) filter.wallpaper = wallpaper->drawn();
    return filter;
}

void CaptureAppearance::configure(CaptureConfiguration& configuration, const CaptureSettings& settings)
{
    if (!settings.cleanDesktop) return;
    const QString& name = settings.captureBackground;
    if (name == QLatin1String("Mint")) {
        configuration.backgroundColor = QColor::fromRgbF(0.68f, 0.90f, 0.79f);
    } else if (name == QLatin1String("Paper")) {
        configuration.backgroundColor = QColor::fromRgbF(0.94f, 0.93f, 0.89f);
    } else if (name == QLatin1String("Ocean")) {
        configuration.backgroundColor = QColor::fromRgbF(0.17f, 0.31f, 0.43f);
    } else {
        // Any name not matched above ends here, an empty one included.
        configuration.backgroundColor = QColor::fromRgbF(0.055f, 0.085f, 0.1f);  // the brand ink
    }
}

} // namespace vesk
