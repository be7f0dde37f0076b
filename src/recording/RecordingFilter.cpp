/*
 * Holds the mask and the window composition that recorded frames use, and replaces them as windows
 * change. refresh() derives both from one CaptureFilter and swaps them in under one lock. Readers
 * hold that lock just long enough to copy out what they need, and a snapshot already handed out
 * lives on through its shared_ptr.
 */
#include "recording/RecordingFilter.h"

#include "capture/CaptureAppearance.h"
#include "capture/CaptureWallpaper.h"

namespace vesk {

RecordingFilter::RecordingFilter(const QList<ScreenWindow>& windows, ScreenDisplay display, QRect area,
                                 const CaptureWallpaper* wallpaper, CaptureSettings settings, bool composed)
    : display_(std::move(display))
    , area_(area)
    , settings_(std::move(settings))
    , composed_(composed)
{
    CaptureConfiguration configuration;
    CaptureAppearance::configure(configuration, settings_);
    background_ = configuration.backgroundColor.value_or(Qt::black);
    if (settings_.cleanDesktop && wallpaper) wallpaper_ = wallpaper->drawn();
    // Must come last: it reads the members set above, and it gives mask_ the value that apply()
    // and mask() dereference without a null check.
    refresh(windows);
}

void RecordingFilter::refresh(const QList<ScreenWindow>& windows)
{
    CaptureFilter filter = CaptureAppearance::filter(windows, display_, true, nullptr, settings_);
    filter.wallpaper = wallpaper_;
    // Both are built before the lock is taken, so a frame does not wait for this work.
    auto mask = std::make_shared<const ScreenMask>(filter.mask(area_, background_, composed_));
    auto composition = std::make_shared<const ScreenComposition>(filter.composition());
    std::lock_guard guard(lock_);
    mask_ = std::move(mask);
    composition_ = std::move(composition);
}

void RecordingFilter::apply(QImage& picture, QPoint origin) const
{
    std::shared_ptr<const ScreenMask> mask;
    {
        std::lock_guard guard(lock_);
        mask = mask_;
    }
    mask->apply(picture, origin);
}

std::shared_ptr<const ScreenComposition> RecordingFilter::composition() const
{
    std::lock_guard guard(lock_);
    return composition_;
}

ScreenMask RecordingFilter::mask() const
{
    std::lock_guard guard(lock_);
    return *mask_;
}

} // namespace vesk
