/*
 * Lists the windows that can be captured, freezes the displays into a scene for the overlay, and
 * later grabs the still of a confirmed request. Both coroutines read the window and display lists
 * afresh and pass them through the same window filter, so a window is judged by the same rules
 * when it is offered and when it is taken. The grab runs in a fixed order: check the request and
 * target, work out filter and pixel size by kind of target, check the size limits, capture, then
 * check layout and size again. Cancellation is polled between these steps and leaves as an
 * exception.
 */
#include "capture/allinone/UnifiedCaptureSource.h"

#include "capture/CaptureAppearance.h"
#include "capture/CaptureStill.h"
#include "capture/CaptureWallpaper.h"
#include "capture/FrozenCaptureSource.h"
#include "capture/FrozenDisplayLayout.h"
#include "library/CancellationError.h"
#include "library/Graphemes.h"
#include "library/VeskError.h"
#include "platform/Platform.h"
#include "platform/screen/DisplayList.h"
#include "platform/screen/WindowList.h"

#include <QSet>

#include <algorithm>
#include <cmath>

#include <unistd.h>

namespace vesk {

namespace {

constexpr int maxUnifiedTitle = 160;
// Both limits are needed: 32,000 × 3,750 is exactly 120,000,000 and passes, while 32,000 × 32,000
// keeps each side legal but is far over the pixel limit.
constexpr qint64 maxUnifiedSide = 32000;
constexpr qint64 maxUnifiedPixels = 120'000'000;

// An empty function means the work cannot be cancelled; calling it unchecked would throw
// std::bad_function_call.
void throwIfUnifiedCancelled(const std::function<bool()>& isCancelled)
{
    if (isCancelled && isCancelled()) throw CancellationError();
}

// Turns a length in points into pixels, so 100.25 points at scale 2 are 200.5 and become 201.
// Anything over the side limit comes back as 32,001, which keeps the cast to int in range and
// still fails withinStillLimits: 20,000 points at scale 2 give 32,001, not 40,000.
int roundedPixels(double points, double scale)
{
    const double pixels = std::round(points * scale);  // halves away from zero
    return pixels > maxUnifiedSide ? int(maxUnifiedSide + 1) : int(pixels);
}

bool withinStillLimits(QSize size)
{
    const auto sideFits = [](int side) { return side >= 1 && side <= maxUnifiedSide; };
    return sideFits(size.width()) && sideFits(size.height())
           && qint64(size.width()) * size.height() <= maxUnifiedPixels;
}

} // namespace

QList<UnifiedCaptureWindow> UnifiedCaptureSource::windows(const QList<ScreenWindow>& stacked,
                                                          const QList<ScreenDisplay>& displays)
{
    const qint64 ownProcess = ::getpid();
    QList<UnifiedCaptureWindow> windows;
    QSet<quint32> seen;
    // The list runs bottom to top, so walking it backwards yields the windows front to back.
    for (auto window = stacked.crbegin(); window != stacked.crend(); ++window) {
        // The front-most entry of a repeated id stands for it.
        if (!window->onScreen || seen.contains(window->id)) continue;
        // Recorded before the filters below, so a front entry they reject also hides entries of
        // the same id behind it. Off-screen entries are skipped earlier and hide nothing.
        seen.insert(window->id);
        // The pid is tested for presence before it is dereferenced for the comparison with this
        // process.
        if (!window->normalLevel() || !window->pid || window->own || *window->pid == ownProcess) continue;
        const QRectF frame = ScreenDisplay::globalRectOf(window->frameRect, displays);
        // Both bounds are exclusive: a window exactly 100 points wide is dropped, one of 101 × 61
        // stays.
        if (frame.width() <= 100 || frame.height() <= 60) continue;
        windows.append({window->id, qint32(*window->pid), frame, Graphemes::prefix(window->title, maxUnifiedTitle), window->applicationName});
    }
    return windows;
}

// The parameters are taken by value so that they live in the coroutine's frame across its
// suspensions.
QCoro::Task<UnifiedCaptureScene> UnifiedCaptureSource::prepare(CaptureSettings settings, QString libraryFolder,
                                                               std::function<bool()> isCancelled)
{
    QCoro::Task<FrozenSnapshot> freezing = FrozenCaptureSource::freeze(settings, libraryFolder, isCancelled);
    FrozenSnapshot snapshot = co_await freezing;
    // The freeze suspends, so a cancellation may have arrived in the meantime.
    throwIfUnifiedCancelled(isCancelled);
    const QList<ScreenWindow> stacked = Platform::windowList().windows();
    const QList<ScreenDisplay> displays = Platform::displayList().displays();
    throwIfUnifiedCancelled(isCancelled);
    co_return UnifiedCaptureScene{std::move(snapshot), windows(stacked, displays)};
}

QCoro::Task<QImage> UnifiedCaptureSource::image(UnifiedCaptureRequest request, CaptureSettings settings,
                                                QString libraryFolder, std::function<bool()> isCancelled)
{
    request.validate();
    throwIfUnifiedCancelled(isCancelled);
    const QList<ScreenWindow> stacked = Platform::windowList().windows();
    const QList<ScreenDisplay> displays = Platform::displayList().displays();
    throwIfUnifiedCancelled(isCancelled);
    // The target is compared with the current layout and a newly filtered window list, not with
    // the scene it was picked from.
    request.target.validate(FrozenDisplayLayout::current(), windows(stacked, displays));

    CaptureConfiguration configuration;
    configuration.showsCursor = settings.includeCursor;
    CaptureFilter filter;
    // Nothing of the wallpaper is on screen, so dropping it on any way out takes it down.
    std::optional<CaptureWallpaper> wallpaper;
    // Points into `request`, which lives as long as the coroutine. It stays null for a window,
    // which later skips the layout check after the grab.
    const FrozenDisplay* frozen = nullptr;
    QSize size;

    if (const UnifiedCaptureWindow* wanted = request.target.asWindow()) {
        // Searches the unfiltered list because the native frame is needed below. Id and process
        // must both match, so the same id under another process is not accepted.
        const auto window = std::find_if(stacked.cbegin(), stacked.cend(), [&](const ScreenWindow& candidate) {
            return candidate.id == wanted->id && candidate.pid && *candidate.pid == wanted->processID;
        });
        if (window == stacked.cend()) throw VeskError(QStringLiteral("That window closed. Choose another window."));
        // With at least one display, the fallback to the first one below has something to point
        // at.
        if (displays.isEmpty()) throw VeskError(QStringLiteral("That window closed. Choose another window."));
        auto holder = std::find_if(displays.cbegin(), displays.cend(), [&](const ScreenDisplay& display) {
            return display.nativeRect.contains(window->frameRect.center());
        });
        // The centre of a window can lie outside every display; the first display then supplies
        // the scale and origin.
        if (holder == displays.cend()) holder = displays.cbegin();
        filter.display = *holder;
        filter.window = window->id;
        const QRectF frame = ScreenDisplay::globalRectOf(window->frameRect, displays);
        // The source rectangle is relative to the display's top left corner: a frame at x 1500 on
        // a display starting at 1440 gets x 60.
        configuration.sourceRect = frame.translated(-holder->frame.topLeft());
        size = QSize(roundedPixels(frame.width(), holder->scale), roundedPixels(frame.height(), holder->scale));
    } else {
        // A target that is not a window is an area or a whole display, so one of the two pointers
        // is set.
        const auto* area = request.target.asArea();
        frozen = area ? &area->display : request.target.asDisplay();
        // The frozen display must still exist with the same id and an exactly equal frame; the
        // live entry found here is what the filter needs.
        const auto display = std::find_if(displays.cbegin(), displays.cend(), [&](const ScreenDisplay& candidate) {
            return candidate.id == frozen->id && exactlyEqual(candidate.frame, frozen->frame);
        });
        if (display == displays.cend()) throw VeskError(QStringLiteral("That display changed. Select it again."));
        QCoro::Task<std::optional<CaptureWallpaper>> preparing =
            CaptureWallpaper::prepare(*display, settings, libraryFolder);
        // Held by the outer variable, so it still exists while the grab below runs.
        wallpaper = co_await preparing;
        filter = CaptureAppearance::filter(stacked, *display, false, wallpaper ? &*wallpaper : nullptr, settings);
        CaptureAppearance::configure(configuration, settings);
        const QRectF rect = area ? area->rect : frozen->frame;
        // A whole display of 1440 × 900 points at scale 2 gives 2880 × 1800 pixels. Only an area
        // narrows the source rectangle.
        size = QSize(roundedPixels(rect.width(), frozen->scale), roundedPixels(rect.height(), frozen->scale));
        if (area) configuration.sourceRect = rect.translated(-frozen->frame.topLeft());
    }

    if (!withinStillLimits(size)) {
        throw VeskError(QStringLiteral("Choose a smaller capture, up to 120 megapixels."));
    }
    configuration.size = size;
    throwIfUnifiedCancelled(isCancelled);

    QCoro::Task<QImage> grabbing = CaptureStill::capture(std::move(filter), configuration);
    QImage image = co_await std::move(grabbing);
    throwIfUnifiedCancelled(isCancelled);
    // The layout may have changed while the grab was suspended.
    if (frozen && !FrozenDisplayLayout::current().contains(*frozen)) {
        throw VeskError(QStringLiteral("That display changed. Choose it again."));
    }
    if (image.size() != size) throw VeskError(QStringLiteral("The capture size changed. Select the target again."));
    co_return image;
}

} // namespace vesk
