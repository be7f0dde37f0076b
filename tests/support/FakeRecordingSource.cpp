/*
 * Acts out a recording part by script. start() and finish() both run step(), which returns, throws
 * or waits on a gate. release() and cancel() first set how the wait ends and then finish the gate;
 * the waiting step reads that ending when it resumes.
 */
#include "support/FakeRecordingSource.h"

#include "library/CancellationError.h"
#include "library/VeskError.h"

namespace vesk::test {

FakeRecordingSource::FakeRecordingSource(QString url, Script script)
    : url(std::move(url))
    , script_(std::move(script))
{
}

QCoro::Task<> FakeRecordingSource::step(Step step)
{
    if (step == Step::hang) {
        gate_ = std::make_shared<CancellableTask>();
        ending_ = Ending::cancelled;
        // This reference keeps the gate alive through the wait, since release() and cancel() clear
        // gate_.
        const std::shared_ptr<CancellableTask> gate = gate_;
        co_await gate->ended();
        if (ending_ == Ending::cancelled) throw CancellationError();
        step = ending_ == Ending::succeed ? Step::succeed : Step::fail;
    }
    if (step == Step::fail) throw VeskError(url + QStringLiteral(" failed."));
}

QCoro::Task<> FakeRecordingSource::start()
{
    QCoro::Task<> starting = step(script_.start);
    co_await starting;
}

bool FakeRecordingSource::hear(std::shared_ptr<media::RecordingSoundSources> sources, std::shared_ptr<media::TakeSound> takeSound)
{
    // Sound is taken once, and only before endAt(), finish() or cancel().
    if (heard || endedAt || finishing_ || cancels > 0) return false;
    heard.emplace(std::move(sources), std::move(takeSound));
    return true;
}

QCoro::Task<RecordingPart> FakeRecordingSource::finish()
{
    // Set before the step, so hear() is refused even while finish() hangs.
    finishing_ = true;
    QCoro::Task<> finishing = step(script_.finish);
    co_await finishing;
    co_return RecordingPart{url, std::nullopt, script_.partWarning};
}

QCoro::Task<> FakeRecordingSource::cancel()
{
    ++cancels;
    if (gate_) {
        ending_ = Ending::cancelled;
        std::exchange(gate_, nullptr)->finish();
    }
    co_return;
}

void FakeRecordingSource::release(bool succeed)
{
    if (!gate_) return;
    ending_ = succeed ? Ending::succeed : Ending::fail;
    std::exchange(gate_, nullptr)->finish();
}

void FakeRecordingSource::reportFailure()
{
    if (failureHandler) failureHandler();
}

RecordingSession::Factory FakeRecordingSources::factory()
{
    return [this]() -> std::shared_ptr<RecordingSegmentSource> {
        // A script is used up even when it makes the factory fail, but the number counts only
        // sources made: if the first attempt fails, the next is still "part-1.mp4".
        const FakeRecordingSource::Script script = scripts.isEmpty() ? FakeRecordingSource::Script{} : scripts.takeFirst();
        const QString url = QStringLiteral("part-%1.mp4").arg(made.size() + 1);
        if (script.factoryFails) throw VeskError(url + QStringLiteral(" could not be made."));
        made.push_back(std::make_shared<FakeRecordingSource>(url, script));
        return made.back();
    };
}

} // namespace vesk::test
