#pragma once

#include "capture/CaptureSettings.h"
#include "capture/allinone/UnifiedCaptureRequest.h"
#include "capture/allinone/UnifiedCaptureScene.h"
#include "platform/screen/ScreenDisplay.h"
#include "platform/screen/ScreenWindow.h"

#include <QImage>

#include <qcoro/qcorotask.h>

#include <functional>

namespace vesk {

// The screen as all-in-one capture sees it: the frozen scene for the overlay, the windows it may take and
// the still of a confirmed screenshot or text request. Nothing is kept between calls.
class UnifiedCaptureSource {
public:
    // Every display frozen (FrozenCaptureSource::freeze, whose errors pass on) and the windows listed.
    // `isCancelled` is asked between the steps; then CancellationError is thrown.
    static QCoro::Task<UnifiedCaptureScene> prepare(CaptureSettings settings, QString libraryFolder,
                                                    std::function<bool()> isCancelled);

    // The windows worth capturing, front to back, out of the window list (bottom to top): on screen, at the
    // ordinary level, more than 100 × 60 points, with a known process that is not Vesk. Titles are cut to
    // 160 characters.
    static QList<UnifiedCaptureWindow> windows(const QList<ScreenWindow>& stacked, const QList<ScreenDisplay>& displays);

    // The still of a screenshot or text request, at the target display's scale (a window at the scale of the
    // display it is on), with the pointer drawn in when the settings ask for it. Validates the request and
    // its target against the current displays and windows, refuses outputs over 120 megapixels or 32,000
    // pixels a side before grabbing, and refuses a layout or size that changed during the grab. Throws
    // VeskError, PlatformError or CancellationError.
    static QCoro::Task<QImage> image(UnifiedCaptureRequest request, CaptureSettings settings, QString libraryFolder,
                                     std::function<bool()> isCancelled);
};

} // namespace vesk
