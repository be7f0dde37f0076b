/*
 * Makes recording streams that act out a script. The maker and the stream share one Made record,
 * through which a test reads the calls and can reach the observers and events even after the
 * stream is gone.
 */
#include "support/FakeRecordingStream.h"

#include "platform/PlatformError.h"

#include <QFile>

#include <qcoro/qcorotimer.h>

namespace vesk::test {

namespace {

class FakeRecordingStream : public RecordingStream {
public:
    FakeRecordingStream(FakeRecordingStreams::Script script, std::shared_ptr<FakeRecordingStreams::Made> made)
        : script_(std::move(script))
        , made_(std::move(made))
    {
    }

    void addFrameObserver(ScreenStream::FrameObserver observer) override { made_->observers.push_back(std::move(observer)); }

    QCoro::Task<> startCapture() override
    {
        const auto made = made_;
        ++made->starts;
        // A failed start is still counted, but delivers no frames and reports nothing.
        if (script_.startError) throw PlatformError(*script_.startError);
        for (const auto time : script_.frames) {
            for (const auto& observer : made->observers) observer(time);
        }
        if (script_.startEarly) {
            made->events.didStartRecording();
            // Long enough for the report to be handled before the caller goes on.
            co_await QCoro::sleepFor(std::chrono::milliseconds(20));
        }
        // An early start was already reported above, whatever reportStart says, so it is not
        // reported twice.
        if (script_.reportStart && !script_.startEarly) made->events.didStartRecording();
    }

    void endAt(std::chrono::nanoseconds hostTime) override { made_->endedAt = hostTime; }

    QCoro::Task<> stopCapture() override
    {
        const auto made = made_;
        ++made->stops;
        // Later stops are counted but neither copy the fixture nor report again.
        if (made->stops > 1) co_return;
        // QFile::copy does not overwrite, so a file already at the path stays as it is.
        if (!script_.fixture.isEmpty()) QFile::copy(script_.fixture, made->path);
        if (script_.reportFinish) made->events.didFinishRecording();
    }

private:
    FakeRecordingStreams::Script script_;
    std::shared_ptr<FakeRecordingStreams::Made> made_;
};

} // namespace

RecordingStream::Maker FakeRecordingStreams::maker()
{
    return [this](const ScreenStream::Configuration& configuration, const QString& path, RecordingStream::Events events) {
        // Throws before a record is added, so made lists only streams that exist. The stream
        // copies the script, and later changes reach only later streams.
        if (script.makeError) throw PlatformError(*script.makeError);
        auto record = std::make_shared<Made>();
        record->path = path;
        record->configuration = configuration;
        record->events = std::move(events);
        made.push_back(record);
        return std::unique_ptr<RecordingStream>(std::make_unique<FakeRecordingStream>(script, record));
    };
}

} // namespace vesk::test
