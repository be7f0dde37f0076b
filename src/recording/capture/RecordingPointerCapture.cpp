/*
 * Collects pointer positions and presses on the host clock, then builds a part's cursor track from
 * them. Timer ticks reach `append` through `sample`, and watched presses reach `appendClick`; both
 * map the point into the output frame before storing it. Either one ends the capture through
 * `saturate` when a limit is met. `track` is const: it shifts copies of the stored times onto the
 * media timeline and cuts them to the part.
 */
#include "recording/capture/RecordingPointerCapture.h"

#include "library/VeskError.h"
#include "platform/Platform.h"
#include "platform/input/PointerInput.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

namespace vesk {

namespace {

// A resting pointer adds a sample only this long after an identical one.
constexpr double restingSeconds = 0.075;
constexpr int clicksPerSecondLimit = 64;
// 60 samples a second, as closely as whole milliseconds allow.
constexpr int samplingMilliseconds = 16;

[[noreturn]] void refuseCapturedTrack()
{
    throw VeskError(RecordingPointerTrack::invalidSentence());
}

} // namespace

RecordingPointerCapture::RecordingPointerCapture(RecordingPointerTarget target, QSizeF output, bool clicks,
                                                 PointerInput* input, QObject* parent)
    : QObject(parent)
    , target_(target)
    , output_(output)
    , options_{true, 1.5, true, clicks, RecordingPointerOptions::Style::arrow}
    , input_(input ? *input : Platform::pointerInput())
{
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(samplingMilliseconds);
    connect(&timer_, &QTimer::timeout, this, &RecordingPointerCapture::sample);
}

RecordingPointerCapture::~RecordingPointerCapture() = default;

void RecordingPointerCapture::start()
{
    if (active_) return;
    const auto frame = target_.frame(input_);
    if (!frame || frame->isEmpty()) {
        throw VeskError(QStringLiteral("The recording area is no longer available for cursor tracking."));
    }
    // The smaller ratio is the one at which the whole area fits the output: 960 x 600 into 1920 x
    // 1080 gives min(2, 1.8) = 1.8.
    scale_ = std::min(output_.width() / frame->width(), output_.height() / frame->height());
    // The watch holds the capture weakly: a press that arrives after it is gone does nothing.
    QPointer<RecordingPointerCapture> self(this);
    try {
        presses_ = input_.watchPresses([self](const PointerPress& press) {
            if (!self || !self->active_) return;
            self->appendClick(press.time, press.position, self->target_.frame(self->input_), press.button);
        });
    } catch (const std::exception&) {
        stop();
        throw VeskError(QStringLiteral("Couldn’t start cursor tracking. Try again or turn off Editable cursor."));
    }
    // Must come before `sample`, which does nothing while inactive. Presses delivered before this
    // point are dropped by the handler.
    active_ = true;
    sample();
    timer_.start();
}

// Samples and clicks stay, so `track` can still be built afterwards.
void RecordingPointerCapture::stop()
{
    active_ = false;
    timer_.stop();
    presses_.reset();
}

void RecordingPointerCapture::sample()
{
    if (!active_) return;
    if (const auto position = input_.position()) append(input_.now(), *position, target_.frame(input_));
}

void RecordingPointerCapture::saturate()
{
    if (saturated_) return;
    // Set before `stop` and the callback, so that `limitReached` runs once and later samples and
    // clicks are ignored.
    saturated_ = true;
    stop();
    if (limitReached) limitReached();
}

void RecordingPointerCapture::append(double time, QPointF point, std::optional<QRectF> frame)
{
    if (saturated_ || !std::isfinite(time)) return;
    if (!firstTime_) firstTime_ = time;
    // The time limit counts from the first sample, not from the first screen picture.
    if (time - *firstTime_ >= maximumSeconds || samples_.size() >= maximumSamples) {
        saturate();
        return;
    }
    const auto mapped = RecordingPointerTarget::point(point, frame, output_);
    if (!samples_.isEmpty()) {
        const auto& last = samples_.last();
        // Stored times strictly increase; the backward search in `track` relies on this.
        if (time <= last.time) return;
        // With ticks 16 ms apart, a still pointer is stored again at about 80 ms, the first tick
        // past the limit. A move or a change of visibility is stored at once.
        if (mapped.x == last.x && mapped.y == last.y && mapped.visible == last.visible && time - last.time < restingSeconds) {
            return;
        }
    }
    samples_.append({time, mapped.x, mapped.y, mapped.visible});
}

void RecordingPointerCapture::appendClick(double time, QPointF point, std::optional<QRectF> frame, int button)
{
    if (saturated_ || !std::isfinite(time) || button < 0 || button > 31) return;
    if (clicks_.size() >= maximumClicks) {
        saturate();
        return;
    }
    const auto mapped = RecordingPointerTarget::point(point, frame, output_);
    if (!mapped.visible) return;
    // Compares with the 64th newest stored click: a 65th within one second of it ends the whole
    // capture rather than being skipped. Presses outside the target have returned above and don't
    // count.
    if (clicks_.size() >= clicksPerSecondLimit && time - clicks_[clicks_.size() - clicksPerSecondLimit].time < 1.0) {
        saturate();
        return;
    }
    clicks_.append({time, mapped.x, mapped.y, button});
}

RecordingPointerTrack RecordingPointerCapture::track(double screenStart, const media::TimeRange& mediaRange,
                                                     double duration) const
{
    // Written as `!(x > 0)` so that NaN is refused along with zero and negative lengths.
    if (samples_.isEmpty() || !std::isfinite(screenStart) || !mediaRange.start.isNumeric()
        || !mediaRange.duration.isNumeric() || !(mediaRange.duration.seconds() > 0) || !std::isfinite(duration)
        || !(duration > 0)) {
        refuseCapturedTrack();
    }
    const double mediaStart = mediaRange.start.seconds();
    const double low = mediaStart > 0 ? mediaStart : 0.0;
    const double high = std::min(mediaRange.end().seconds(), duration);
    // Maps `screenStart` to `low`: with `low` 0.5 and `screenStart` 100, the offset is -99.5 and a
    // sample at 100.2 lands at 0.7.
    const double offset = low - screenStart;

    RecordingPointerSection section;
    section.start = low;
    section.end = high;
    section.scale = scale_;
    for (const auto& sample : samples_) {
        const double time = sample.time + offset;
        // The range is half-open: a sample exactly at `high` is left out.
        if (time >= low && time < high) section.samples.append({time, sample.x, sample.y, sample.visible});
    }
    // Makes the section open with a sample at exactly `low`, since a timer tick rarely falls on
    // the first screen frame.
    if (section.samples.isEmpty() || section.samples.first().time != low) {
        // The pointer as it was when the first screen frame showed, or nowhere when nothing was sampled yet.
        const auto before = std::find_if(samples_.rbegin(), samples_.rend(),
                                         [screenStart](const auto& sample) { return sample.time <= screenStart; });
        section.samples.prepend(before == samples_.rend() ? RecordingPointerSample{low, 0, 0, false}
                                                          : RecordingPointerSample{low, before->x, before->y, before->visible});
    }
    for (const auto& click : clicks_) {
        const double time = click.time + offset;
        if (time >= low && time < high) section.clicks.append({time, click.x, click.y, click.button});
    }
    // Presses can arrive out of time order.
    std::stable_sort(section.clicks.begin(), section.clicks.end(), [](const auto& a, const auto& b) { return a.time < b.time; });

    RecordingPointerTrack track;
    track.duration = duration;
    track.sections = {section};
    track.defaultOptions = options_;
    track.validate();
    return track;
}

} // namespace vesk
