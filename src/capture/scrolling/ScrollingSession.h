#pragma once

#include "capture/scrolling/AutomaticScrollPolicy.h"
#include "capture/scrolling/ScrollAccumulator.h"
#include "capture/scrolling/ScrollAutomationStatus.h"
#include "capture/scrolling/ScrollAxis.h"
#include "capture/scrolling/ScrollingFrameSource.h"
#include "library/CancellableTask.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace vesk {

// Runs one scrolling capture at a time on the main thread: prepares the frame source, then takes a frame,
// hands it to the accumulator, reports it, applies the automatic scrolling rules and waits, until Done,
// Cancel, the size limit or a failure. Every capture ends with exactly one outcome, after the source has
// cleaned up. The session must outlive each capture it runs.
class ScrollingSession {
public:
    enum class Phase { idle, preparing, capturing, finishing };

    struct Outcome {
        enum class Kind { saved, failed, cancelled };
        Kind kind = Kind::cancelled;
        QImage image;  // saved
        QString error; // failed: the sentence for the user
    };

    // What the running capture reports, all on the main thread.
    struct Handlers {
        std::function<void()> onStart; // frames are being taken
        std::function<void(ScrollAccumulator::Update, QSize)> onUpdate; // after every frame, with the joined size
        std::function<void(ScrollAutomationStatus)> onAutomation;
        std::function<void(std::optional<QString>)> onPause; // why frames are paused; none when they resume
        std::function<void(Outcome)> onFinish;               // once, at the very end
    };

    explicit ScrollingSession(std::chrono::milliseconds interval = std::chrono::milliseconds(180));

    Phase phase() const { return phase_; }

    // Starts a capture; false (and nothing happens) unless idle.
    bool start(std::shared_ptr<ScrollingFrameSource> source, ScrollAxis axis, Handlers handlers);
    // Done (save) or Cancel. Done while frames are taken saves at the loop's next turn; anything else
    // cancels at once and closes a region selection in progress. False when idle or already finishing.
    bool finish(bool save);
    // Switches automatic scrolling on or off while frames are taken; false when it cannot run.
    bool setAutomatic(bool on);
    // Takes frames again after a failed frame paused them.
    void resumeFrames();

    // Closes the region selector with no selection. Tests replace it.
    std::function<void()> closeSelection;

private:
    QCoro::Task<> run(std::shared_ptr<CancellableTask> task, std::shared_ptr<ScrollingFrameSource> source,
                      ScrollAxis axis, std::function<void()> onStart,
                      std::function<void(ScrollAccumulator::Update, QSize)> onUpdate,
                      std::function<void(Outcome)> onFinish);
    QCoro::Task<> wait(CancellableTask& task);
    void applyAutomation(const ScrollAccumulator::Update& update);
    void stopAutomation(ScrollAutomationStatus status);

    Phase phase_ = Phase::idle;
    std::shared_ptr<CancellableTask> task_;
    std::shared_ptr<ScrollingFrameSource> source_;
    bool saveRequested_ = false;
    const std::chrono::milliseconds interval_;
    std::optional<AutomaticScrollPolicy> automation_;
    std::function<void(ScrollAutomationStatus)> automationChanged_ = [](ScrollAutomationStatus) {};
    std::function<void(std::optional<QString>)> pauseChanged_ = [](std::optional<QString>) {};
    bool framesPaused_ = false;
};

} // namespace vesk
