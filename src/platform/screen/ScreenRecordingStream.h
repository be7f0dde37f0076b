#pragma once

#include "platform/SerialQueue.h"
#include "platform/screen/RecordingStream.h"

#include <QFuture>

#include <memory>
#include <optional>

namespace vesk {

class ScreenRecordingOutput;

// The X11 screen stream writing its pictures and sound through a ScreenRecordingOutput. Starting waits for the
// grabber warmed up ahead, and stopping for the file, on a thread of its own, so the main thread stays free; not
// on a job of Qt's global pool, which the stream's threads may need while they are joined.
class ScreenRecordingStream : public RecordingStream {
public:
    ScreenRecordingStream(const ScreenStream::Configuration& configuration, const QString& path, Events events);
    ~ScreenRecordingStream() override;

    static std::unique_ptr<RecordingStream> make(const ScreenStream::Configuration& configuration, const QString& path,
                                                 Events events);

    void addFrameObserver(ScreenStream::FrameObserver observer) override;
    QCoro::Task<> startCapture() override;
    void endAt(std::chrono::nanoseconds hostTime) override;
    QCoro::Task<> stopCapture() override;

private:
    // Shared with a stop that runs on a worker thread.
    std::shared_ptr<ScreenStream> stream_;
    std::shared_ptr<ScreenRecordingOutput> output_;
    std::shared_ptr<ScreenStream::PartShelf> shelf_;
    // The one stop: later callers wait for the same.
    std::optional<QFuture<void>> stopped_;
    SerialQueue waiter_{QStringLiteral("vesk-recording-wait")};
};

} // namespace vesk
