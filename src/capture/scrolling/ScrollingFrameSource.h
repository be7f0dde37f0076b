#pragma once

#include <QImage>
#include <QRectF>

#include <qcoro/qcorotask.h>

#include <optional>

namespace vesk {

// Supplies the frames of a scrolling capture and, where a target window was found, scrolls it one step.
// Used from the main thread only.
class ScrollingFrameSource {
public:
    virtual ~ScrollingFrameSource() = default;

    // Chooses and validates the region, hides Vesk's own windows and sets up the capture. Throws a
    // VeskError, the platform's error, or a CancellationError when the user cancels the selection.
    virtual QCoro::Task<> prepare() = 0;
    // One frame of the region.
    virtual QCoro::Task<QImage> nextFrame() = 0;
    // Posts one automatic scroll step to the target window; throws a VeskError when it cannot.
    virtual void advance() = 0;
    // Shows the hidden windows again and forgets the capture set-up.
    virtual void cleanup() = 0;

    // The region in global points; none before `prepare()` and after `cleanup()`.
    virtual std::optional<QRectF> region() const = 0;
    // Whether a target window was found, so that automatic scrolling is possible.
    virtual bool canAdvance() const = 0;
    // Whether the user let go of a region in the selection `prepare()` shows: the set-up goes on from there
    // without them, and the selection may already be gone. False again after `cleanup()`.
    virtual bool regionChosen() const = 0;
};

} // namespace vesk
