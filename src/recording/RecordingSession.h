#pragma once

#include "library/CancellableTask.h"
#include "platform/input/InputEventClock.h"
#include "recording/RecordingPart.h"
#include "recording/RecordingResult.h"
#include "recording/RecordingSegmentSource.h"

#include <QList>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <chrono>
#include <memory>
#include <optional>

namespace vesk {

// The state machine of one recording at a time: it opens and closes the part sources, keeps the finished
// parts of the current take, reports every phase change, and at the end hands the parts to a finalizer or
// throws the recording away. One operation runs at a time, as a main-thread task started on a later turn
// of the event loop, so an observer hears a new phase before any step of its operation has run. Requests
// never wait: stop and cancel set flags and cancel tasks, and the running operation acts on them when it
// continues. Held by shared pointer: a running operation keeps its session alive.
class RecordingSession : public std::enable_shared_from_this<RecordingSession> {
public:
    struct Phase {
        enum class Kind { restarting, idle, starting, recording, pausing, paused, resuming, finishing };
        Kind kind = Kind::idle;
        // The restart countdown (3, 2, 1, or 0 before and after it); 0 in every other phase.
        int countdown = 0;

        static constexpr Phase restarting(int countdown) { return Phase{Kind::restarting, countdown}; }
        static const Phase idle;
        static const Phase starting;
        static const Phase recording;
        static const Phase pausing;
        static const Phase paused;
        static const Phase resuming;
        static const Phase finishing;

        bool operator==(const Phase&) const = default;
    };

    // How a recording ended.
    struct Outcome {
        enum class Kind { saved, failed, cancelled };
        Kind kind = Kind::cancelled;
        RecordingResult result;   // saved
        std::exception_ptr error; // failed

        static Outcome saved(RecordingResult result) { return Outcome{Kind::saved, std::move(result), nullptr}; }
        static Outcome failed(std::exception_ptr error) { return Outcome{Kind::failed, {}, std::move(error)}; }
        static Outcome cancelled() { return Outcome{}; }
    };

    using Factory = std::function<std::shared_ptr<RecordingSegmentSource>()>;
    using Finalizer = std::function<QCoro::Task<RecordingResult>(QList<RecordingPart>)>;
    using Discard = std::function<void(const QList<RecordingPart>&)>;
    using PhaseObserver = std::function<void(Phase)>;
    using OutcomeObserver = std::function<void(const Outcome&)>;
    // One step of the restart countdown; ends early, with CancellationError, when its task is cancelled.
    using Delay = std::function<QCoro::Task<>(std::shared_ptr<CancellableTask>)>;

    // One second on the monotonic clock.
    static QCoro::Task<> oneSecond(std::shared_ptr<CancellableTask> step);

    explicit RecordingSession(Delay restartDelay = &RecordingSession::oneSecond);

    QUuid id() const { return id_; }
    int take() const { return take_; }
    Phase phase() const { return phase_; }
    // No recording and no operation running; other capture paths treat anything else as a recording.
    bool isIdle() const { return phase_ == Phase::idle && !task_; }
    bool canRestart() const;
    // Returns once the running operation, with its follow-up up to the outcome, has ended; at once when none runs.
    QCoro::Task<> waitForOperation();

    // Takes the five functions of one recording; false, changing nothing, unless idle.
    bool start(Factory factory, Finalizer finalize, Discard discard, PhaseObserver onChange, OutcomeObserver onFinish);
    // A part being recorded ends at `at`, the steady-clock time of the request, however late its finishing runs,
    // and finishes while the take goes on: the take is paused at once, and a resume opens the next part without
    // waiting for the file of the one before. A pause asked for while a part still opens ends it at the time of
    // that request, and is acted on once the part records; a resume asked for after it then opens the next part,
    // and a pause after that withdraws the resume.
    bool pause(std::chrono::nanoseconds at = InputEventClock::requestTime());
    // A resume asked for before a pause is acted on opens the next part right after. The next part begins at `at`,
    // the steady-clock time of the request (not before the pause's), however late it opens, as far as its source
    // still holds what came since.
    bool resume(std::chrono::nanoseconds at = InputEventClock::requestTime());
    // Whether the take is paused, or will be once the running operation ends: what a pause-or-resume press asks
    // for next is the other.
    bool pauseWanted() const;
    // Asks to stop and save; true when the request was taken. A part being recorded, or one still opening, ends
    // at `at`.
    bool stop(std::chrono::nanoseconds at = InputEventClock::requestTime());
    // A stop was taken and the recording is ending: it records nothing more and is being saved.
    bool stopTaken() const { return !isIdle() && stopRequested_; }
    // Asks to throw the recording away.
    void cancel();
    // Closes the running part, counts down 3, 2, 1 and records a new take in place of the current one. The
    // caller passes the id and take it read before asking the user, so a late confirmation does nothing.
    bool restart(const QUuid& expectedID, int expectedTake);

private:
    enum class Operation { nothing, open, pause, restart };
    // A part told to end, whose source finishes while the take goes on.
    struct Closing {
        std::shared_ptr<RecordingSegmentSource> source;
        std::shared_ptr<CancellableTask> done = std::make_shared<CancellableTask>();
        std::optional<RecordingPart> part;
        std::exception_ptr error;
    };

    void transition(Phase phase, Operation operation);
    void run(Operation operation);
    QCoro::Task<> runner(std::shared_ptr<RecordingSession> self, std::shared_ptr<CancellableTask> handle,
                         Operation operation);
    QCoro::Task<> open(bool announceRecording);
    QCoro::Task<> close(bool announcePause);
    // The pause operation: the part finishes aside, and the take is paused.
    QCoro::Task<> pauseTake();
    static QCoro::Task<> finishAside(std::shared_ptr<RecordingSession> self, std::shared_ptr<Closing> closing);
    // Takes the parts finished aside, in the order they were recorded, as far as they have finished; a part that
    // could not be finished stops the recording as a failure does.
    void collectClosed();
    // Returns once every part finished aside is taken.
    QCoro::Task<> settleClosing();
    void keep(const RecordingPart& part);
    QCoro::Task<> failed(const std::exception_ptr& error);
    QCoro::Task<> save();
    QCoro::Task<> restartTake();
    void complete(const Outcome& outcome);

    void announce(Phase phase);
    bool taskCancelled() const { return task_ && task_->isCancelled(); }
    bool stopOrDiscard() const { return stopRequested_ || discardRequested_; }
    // Clears the source's failure handler, awaits its cancel() and clears it.
    QCoro::Task<> dropSource();

    QUuid id_ = QUuid::createUuid();
    int take_ = 1;
    Phase phase_ = Phase::idle;
    std::shared_ptr<CancellableTask> task_;
    std::shared_ptr<RecordingSegmentSource> source_;
    QList<std::shared_ptr<Closing>> closing_;
    QList<RecordingPart> parts_;
    QList<RecordingPart> restartFallback_;
    Factory factory_;
    Finalizer finalizer_;
    Discard discardParts_ = [](const QList<RecordingPart>&) {};
    Delay restartDelay_;
    std::shared_ptr<CancellableTask> delayTask_;
    bool openingReplacement_ = false;
    // A press that came while a part opened or closed: it is acted on when that operation returns.
    bool pauseQueued_ = false;
    bool resumeQueued_ = false;
    // When a pause or stop that waits for its part to record was asked for: the part ends there.
    std::optional<std::chrono::nanoseconds> pauseAt_;
    std::optional<std::chrono::nanoseconds> stopAt_;
    // Where the last pause ended its part, and where the part a resume opens begins.
    std::optional<std::chrono::nanoseconds> pausedAt_;
    std::optional<std::chrono::nanoseconds> resumeAt_;
    bool stopRequested_ = false;
    bool discardRequested_ = false;
    std::exception_ptr failure_;
    PhaseObserver changed_ = [](Phase) {};
    OutcomeObserver completed_ = [](const Outcome&) {};
};

inline constexpr RecordingSession::Phase RecordingSession::Phase::idle{Kind::idle, 0};
inline constexpr RecordingSession::Phase RecordingSession::Phase::starting{Kind::starting, 0};
inline constexpr RecordingSession::Phase RecordingSession::Phase::recording{Kind::recording, 0};
inline constexpr RecordingSession::Phase RecordingSession::Phase::pausing{Kind::pausing, 0};
inline constexpr RecordingSession::Phase RecordingSession::Phase::paused{Kind::paused, 0};
inline constexpr RecordingSession::Phase RecordingSession::Phase::resuming{Kind::resuming, 0};
inline constexpr RecordingSession::Phase RecordingSession::Phase::finishing{Kind::finishing, 0};

} // namespace vesk
