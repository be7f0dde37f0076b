#pragma once

#include "platform/media/TimeRange.h"
#include "recording/capture/RecordingPointerOptions.h"
#include "recording/capture/RecordingPointerTarget.h"
#include "recording/capture/RecordingPointerTrack.h"

#include <QList>
#include <QObject>
#include <QSizeF>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace vesk {

class PointerInput;

// Samples the pointer 60 times a second and records every mouse-down while one part of a recording is made,
// mapped into the part's output frame, and turns them into the part's cursor track. Stops itself just inside
// the track's limits and says so once through limitReached. Lives on the main thread; its owner starts and
// stops it.
class RecordingPointerCapture : public QObject {
    Q_OBJECT

public:
    static constexpr double maximumSeconds = 21'599;
    static constexpr int maximumSamples = 299'998;
    static constexpr int maximumClicks = 100'000;

    // input: where the pointer comes from (the platform's unless a test gives its own).
    RecordingPointerCapture(RecordingPointerTarget target, QSizeF output, bool clicks, PointerInput* input = nullptr,
                            QObject* parent = nullptr);
    ~RecordingPointerCapture() override;

    // Watches the presses, takes a first sample and starts the timer; nothing when already running. Throws
    // VeskError when the target is gone or empty, or when presses cannot be watched.
    void start();
    void stop();

    // The part's track: samples and clicks moved from the host clock onto the part's media timeline, where the
    // first screen frame (at host time screenStart) shows at the start of the video track's range, cut to that
    // range and the file's duration. Throws VeskError with the cursor-data sentence when nothing was sampled, a
    // time is not a number, the range is empty, or the track is invalid.
    RecordingPointerTrack track(double screenStart, const media::TimeRange& mediaRange, double duration) const;

    bool active() const { return active_; }
    bool saturated() const { return saturated_; }
    double scale() const { return scale_; }
    const QList<RecordingPointerSample>& samples() const { return samples_; }
    const QList<RecordingPointerClick>& clicks() const { return clicks_; }

    // Called once, when a limit stops the capture.
    std::function<void()> limitReached;

    // One pointer position at a host time, with the target's rectangle at that moment.
    void append(double time, QPointF point, std::optional<QRectF> frame);
    // One mouse-down at a host time.
    void appendClick(double time, QPointF point, std::optional<QRectF> frame, int button);

private:
    void sample();
    void saturate();

    RecordingPointerTarget target_;
    QSizeF output_;
    RecordingPointerOptions options_;
    PointerInput& input_;
    QTimer timer_;
    std::shared_ptr<void> presses_;
    bool active_ = false;
    bool saturated_ = false;
    QList<RecordingPointerSample> samples_;
    QList<RecordingPointerClick> clicks_;
    std::optional<double> firstTime_;
    double scale_ = 1.0;
};

} // namespace vesk
