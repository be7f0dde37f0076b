/*
 * Serves frames cut from one picture at a scroll offset, and can suspend its coroutines until a
 * test lets them go on. Preparing and fetching a frame wait in the same hold, which the released
 * signal ends; cancelling sets a flag first and then sends that signal. Automatic steps and hand
 * scrolling move one shared offset, where the next frame is cut.
 */
#include "support/FakeScrollingSource.h"

#include "library/CancellationError.h"
#include "library/VeskError.h"

#include <qcoro/qcorosignal.h>

#include <algorithm>

namespace vesk::test {

FakeScrollingSource::FakeScrollingSource(QImage document, QSize viewport, ScrollAxis axis)
    : document_(std::move(document))
    , viewport_(viewport)
    , axis_(axis)
{
}

QCoro::Task<> FakeScrollingSource::hold()
{
    waiting = true;
    ++holds;
    // The signal is not remembered: a release sent while nothing waits has no effect, so waiting
    // must be true first.
    co_await qCoro(this, &FakeScrollingSource::released);
    waiting = false;
}

void FakeScrollingSource::release()
{
    Q_EMIT released();
}

void FakeScrollingSource::cancelSelection()
{
    selectionCancelled_ = true;
    release();
}

QCoro::Task<> FakeScrollingSource::prepare()
{
    if (holdPrepare) co_await hold();
    if (selectionCancelled_) throw CancellationError();
    prepared_ = true;
}

QCoro::Task<QImage> FakeScrollingSource::nextFrame()
{
    if (holdFrames) co_await hold();
    ++frames;
    if (!frameFailures.isEmpty()) throw VeskError(frameFailures.takeFirst());
    if (!queuedFrames.isEmpty()) co_return queuedFrames.takeFirst();
    const QPoint origin = axis_ == ScrollAxis::vertical ? QPoint(0, offset) : QPoint(offset, 0);
    co_return document_.copy(QRect(origin, viewport_));
}

void FakeScrollingSource::advance()
{
    ++steps;
    if (!stepFailure.isEmpty()) throw VeskError(stepFailure);
    scrollBy(step);
}

void FakeScrollingSource::scrollBy(int pixels)
{
    const int end = axis_ == ScrollAxis::vertical ? document_.height() - viewport_.height()
                                                  : document_.width() - viewport_.width();
    // A 3000 pixel document under a 600 pixel viewport ends at 2400, so a step of 150 from 2300
    // stops there. A viewport longer than the document gives a negative end, raised to 0 because
    // clamp needs its upper bound not below its lower.
    offset = std::clamp(offset + pixels, 0, std::max(end, 0));
}

void FakeScrollingSource::cleanup()
{
    ++cleanups;
    prepared_ = false;
}

std::optional<QRectF> FakeScrollingSource::region() const
{
    if (!prepared_) return std::nullopt;
    return QRectF(QPointF(0, 0), viewport_);
}

} // namespace vesk::test
