/*
 * Reads the layout, displays and windows once, then builds one still per display in a coroutine
 * and hands them all to a snapshot. Each round prepares the wallpaper, builds the filter and
 * awaits the grab, so the event loop can run in between and the screen setup can change; the
 * repeated checks exist for that. The first failure throws and drops the stills taken so far.
 */
#include "capture/FrozenCaptureSource.h"

#include "capture/CaptureAppearance.h"
#include "capture/CaptureStill.h"
#include "capture/CaptureWallpaper.h"
#include "capture/FrozenDisplayLayout.h"
#include "library/CancellationError.h"
#include "library/VeskError.h"
#include "platform/Platform.h"
#include "platform/screen/DisplayList.h"
#include "platform/screen/WindowList.h"

namespace vesk {

QCoro::Task<FrozenSnapshot> FrozenCaptureSource::freeze(CaptureSettings settings, QString libraryFolder,
                                                        std::function<bool()> isCancelled)
{
    const QList<FrozenDisplay> layout = FrozenDisplayLayout::current();
    FrozenSnapshot::validate(layout);
    const QList<ScreenDisplay> displays = Platform::displayList().displays();
    const QList<ScreenWindow> windows = Platform::windowList().windows();

    QList<FrozenSnapshot::Screen> screens;
    for (const FrozenDisplay& frozen : layout) {
        if (isCancelled()) throw CancellationError();
        const auto display = std::find_if(displays.cbegin(), displays.cend(),
                                          [&](const ScreenDisplay& d) { return d.id == frozen.id; });
        // The layout and this list come from separate reads, so a display may be gone or have
        // moved between them.
        if (display == displays.cend() || !exactlyEqual(display->frame, frozen.frame)) {
            throw VeskError(QStringLiteral("A display moved or disconnected. Try freezing again."));
        }
        // Nothing is put on screen for the wallpaper, so there is nothing to take down on any path.
        const std::optional<CaptureWallpaper> wallpaper =
            co_await CaptureWallpaper::prepare(*display, settings, libraryFolder);
        // Asked again because a cancel can arrive during the wait above.
        if (isCancelled()) throw CancellationError();
        // The filter is given a pointer to the local wallpaper, which lives until this round ends,
        // after the grab has been awaited.
        CaptureFilter filter =
            CaptureAppearance::filter(windows, *display, false, wallpaper ? &*wallpaper : nullptr, settings);
        CaptureConfiguration configuration;
        CaptureAppearance::configure(configuration, settings);
        configuration.showsCursor = settings.includeCursor;
        // Forces the layout's rounded pixel size, which the FrozenSnapshot constructor demands of
        // every image.
        configuration.size = QSize(frozen.pixelWidth, frozen.pixelHeight);
        QCoro::Task<QImage> grabbing = CaptureStill::capture(std::move(filter), configuration);
        QImage image = co_await std::move(grabbing);
        screens.append({frozen, std::move(image)});
    }
    if (isCancelled()) throw CancellationError();
    if (!FrozenDisplayLayout::matches(layout, FrozenDisplayLayout::current())) {
        throw VeskError(QStringLiteral("Your display layout changed while freezing. Try again."));
    }
    co_return FrozenSnapshot(std::move(screens));
}

} // namespace vesk
