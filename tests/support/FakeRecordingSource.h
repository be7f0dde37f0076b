#pragma once

#include "library/CancellableTask.h"
#include "recording/RecordingSegmentSource.h"
#include "recording/RecordingSession.h"

#include <QList>
#include <QString>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace vesk::test {

// A part source that follows a script: each of start() and finish() succeeds at once, fails with a
// VeskError, or hangs until the test releases it (or the source is cancelled, which ends it with
// CancellationError).
class FakeRecordingSource : public RecordingSegmentSource {
public:
    enum class Step { succeed, fail, hang };
    struct Script {
        Step start = Step::succeed;
        Step finish = Step::succeed;
        bool factoryFails = false;
        std::optional<QString> partWarning;
    };

    FakeRecordingSource(QString url, Script script);

    void beginAt(std::chrono::nanoseconds hostTime) override { begunAt = hostTime; }
    QCoro::Task<> start() override;
    bool hear(std::shared_ptr<media::RecordingSoundSources> sources, std::shared_ptr<media::TakeSound> takeSound) override;
    void endAt(std::chrono::nanoseconds hostTime) override { endedAt = hostTime; }
    void endsTake() override { endedTake = true; }
    QCoro::Task<RecordingPart> finish() override;
    QCoro::Task<> cancel() override;

    // Ends a hanging start() or finish(): with success, or with the VeskError "<url> failed.".
    void release(bool succeed = true);
    bool hanging() const { return gate_ != nullptr; }
    // The source's own failure report.
    void reportFailure();

    const QString url;
    int cancels = 0;
    // Where the session asked the part to begin and end, when it did.
    std::optional<std::chrono::nanoseconds> begunAt;
    std::optional<std::chrono::nanoseconds> endedAt;
    // The session told the part that it is the last of its take.
    bool endedTake = false;
    // What hear() gave, once it came before the part was told to end.
    std::optional<std::pair<std::shared_ptr<media::RecordingSoundSources>, std::shared_ptr<media::TakeSound>>> heard;

private:
    QCoro::Task<> step(Step step);

    Script script_;
    std::shared_ptr<CancellableTask> gate_;
    // finish() was called.
    bool finishing_ = false;
    enum class Ending { succeed, fail, cancelled };
    Ending ending_ = Ending::cancelled;
};

// A part factory for a session: makes sources "part-1.mp4", "part-2.mp4", … by the scripts given in order
// (the default script once they run out) and keeps every source made.
class FakeRecordingSources {
public:
    QList<FakeRecordingSource::Script> scripts;
    std::vector<std::shared_ptr<FakeRecordingSource>> made;

    RecordingSession::Factory factory();
    FakeRecordingSource& last() { return *made.back(); }
};

} // namespace vesk::test
