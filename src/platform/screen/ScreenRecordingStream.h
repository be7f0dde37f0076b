#pragma once

#include "platform/screen/RecordingStream.h"

#include <QFuture>

#include <memory>
#include <optional>

namespace vesk {

class ScreenRecordingOutput;

// The X11 screen stream writing its pictures and sound through a ScreenRecordingOutput. Stopping waits for the
// file on a worker thread, so the main thread stays free.
class ScreenRecordingStream : public RecordingStream {
public:
    ScreenRecordingStream(const ScreenStream::Configuration& configuration, const QString& path, Events events);
    ~ScreenRecordingStream() override;

    static std::unique_ptr<RecordingStream> make(const ScreenStream::Configuration& configuration, const QString& path,
                                                 Events events);

    void addFrameObserver(ScreenStream::FrameObserver observer) override;
    QCoro::Task<> startCapture() override;
    QCoro::Task<> stopCapture() override;

private:
    // Shared with a stop that runs on a worker thread.
    std::shared_ptr<ScreenStream> stream_;
    std::shared_ptr<ScreenRecordingOutput> output_;
    // The one stop: later callers wait for the same.
    std::optional<QFuture<void>> stopped_;
};

} // namespace vesk
