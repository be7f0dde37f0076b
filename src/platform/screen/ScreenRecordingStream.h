#pragma once

#include "platform/SerialQueue.h"
#include "platform/screen/RecordingStream.h"

#include <QFuture>

#include <memory>
#include <optional>
#include <vector>

namespace vesk {

class ScreenRecordingOutput;

// One recorded part: a stretch of the X11 screen stream written through a ScreenRecordingOutput. The parts of a
// recording share the stream on their shelf, which grabs on through a pause, so a resume starts at once; without
// a shelf the part runs a stream of its own. Starting waits for the grabber warmed up ahead, and stopping for the
// file, on a thread of its own, so the main thread stays free; not on a job of Qt's global pool, which the
// stream's threads may need while they are joined.
class ScreenRecordingStream : public RecordingStream {
public:
    ScreenRecordingStream(const ScreenStream::Configuration& configuration, const QString& path, Events events);
    ~ScreenRecordingStream() override;

    static std::unique_ptr<RecordingStream> make(const ScreenStream::Configuration& configuration, const QString& path,
                                                 Events events);

    void addFrameObserver(ScreenStream::FrameObserver observer) override;
    void beginAt(std::chrono::nanoseconds hostTime) override;
    QCoro::Task<> startCapture() override;
    void hear(std::shared_ptr<media::RecordingSoundSources> sound, std::shared_ptr<media::TakeSound> takeSound) override;
    void endAt(std::chrono::nanoseconds hostTime) override;
    QCoro::Task<> stopCapture() override;
    Span recorded() const override;

private:
    ScreenStream::Configuration configuration_;
    Events events_;
    std::vector<ScreenStream::FrameObserver> observers_;
    std::shared_ptr<ScreenRecordingOutput> output_;
    std::shared_ptr<ScreenStream::PartShelf> shelf_;
    // Shared with a stop that runs on a worker thread, and with the other parts on the shelf.
    std::shared_ptr<ScreenStream> stream_;
    bool ownStream_ = false;
    std::shared_ptr<ScreenStream::Stretch> stretch_;
    std::optional<std::chrono::nanoseconds> from_;
    // The one stop: later callers wait for the same.
    std::optional<QFuture<void>> stopped_;
    SerialQueue waiter_{QStringLiteral("vesk-recording-wait")};
};

} // namespace vesk
