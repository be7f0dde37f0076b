#include "platform/screen/ScreenRecordingStream.h"

#include "platform/screen/ScreenRecordingOutput.h"

#include <QFuture>

#include <qcoro/qcorofuture.h>

namespace vesk {

ScreenRecordingStream::ScreenRecordingStream(const ScreenStream::Configuration& configuration, const QString& path,
                                             Events events)
{
    shelf_ = configuration.grabbers;
    if (shelf_) output_ = shelf_->takeOutput(configuration);
    if (!output_) output_ = std::make_shared<ScreenRecordingOutput>();
    // An output that ran out of room keeps what it wrote, as a stream that stopped on its own keeps its part.
    output_->name(path, ScreenRecordingOutput::Handlers{events.didStartRecording, events.didFinishRecording,
                                                        events.didFailRecording, events.didStopWithError});
    stream_ = std::make_shared<ScreenStream>(configuration, ScreenStream::Handlers{events.didStopWithError, events.warning, {}});
    stream_->addRecordingOutput(output_);
}

ScreenRecordingStream::~ScreenRecordingStream() = default;

std::unique_ptr<RecordingStream> ScreenRecordingStream::make(const ScreenStream::Configuration& configuration,
                                                             const QString& path, Events events)
{
    return std::make_unique<ScreenRecordingStream>(configuration, path, std::move(events));
}

void ScreenRecordingStream::addFrameObserver(ScreenStream::FrameObserver observer)
{
    stream_->addFrameObserver(std::move(observer));
}

QCoro::Task<> ScreenRecordingStream::startCapture()
{
    // A resume finds the grabber of the part before at once; a first part may wait for the one warmed up for it.
    if (shelf_ && shelf_->warming()) {
        QFuture<void> warm = waiter_.submit([shelf = shelf_] { shelf->waitUntilWarm(); });
        co_await warm;
    }
    // Stopped meanwhile: nothing is recorded.
    if (stopped_) co_return;
    // On the calling thread: watching clicks needs its event loop.
    stream_->start();
}

void ScreenRecordingStream::endAt(std::chrono::nanoseconds hostTime)
{
    stream_->endAt(hostTime);
}

QCoro::Task<> ScreenRecordingStream::stopCapture()
{
    if (!stopped_) {
        stream_->stopWatchingPresses();
        // Nothing after this moment is recorded, however long the stop thread takes to get going.
        stream_->endAt(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()));
        stopped_ = waiter_.submit([stream = stream_] { stream->stop(); });
    }
    QFuture<void> stopped = *stopped_;
    co_await stopped;
}

} // namespace vesk
