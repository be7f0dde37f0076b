#include "platform/screen/ScreenRecordingStream.h"

#include "platform/screen/ScreenRecordingOutput.h"

#include <QFuture>

#include <qcoro/qcorofuture.h>

namespace vesk {

ScreenRecordingStream::ScreenRecordingStream(const ScreenStream::Configuration& configuration, const QString& path,
                                             Events events)
    : configuration_(configuration)
    , events_(std::move(events))
    , shelf_(configuration.grabbers)
{
    if (shelf_) output_ = shelf_->takeOutput(configuration);
    if (!output_) output_ = std::make_shared<ScreenRecordingOutput>();
    // An output that ran out of room keeps what it wrote, as a stream that stopped on its own keeps its part.
    output_->name(path, ScreenRecordingOutput::Handlers{events_.didStartRecording, events_.didFinishRecording,
                                                        events_.didFailRecording, events_.didStopWithError});
}

ScreenRecordingStream::~ScreenRecordingStream() = default;

std::unique_ptr<RecordingStream> ScreenRecordingStream::make(const ScreenStream::Configuration& configuration,
                                                             const QString& path, Events events)
{
    return std::make_unique<ScreenRecordingStream>(configuration, path, std::move(events));
}

void ScreenRecordingStream::addFrameObserver(ScreenStream::FrameObserver observer)
{
    observers_.push_back(std::move(observer));
}

void ScreenRecordingStream::beginAt(std::chrono::nanoseconds hostTime)
{
    from_ = hostTime;
}

QCoro::Task<> ScreenRecordingStream::startCapture()
{
    // A resume finds the stream of the part before grabbing; a first part may wait for the grabber warmed up
    // for it.
    std::shared_ptr<ScreenStream> stream = shelf_ ? shelf_->running() : nullptr;
    if (!stream) {
        if (shelf_ && shelf_->warming()) {
            QFuture<void> warm = waiter_.submit([shelf = shelf_] { shelf->waitUntilWarm(); });
            co_await warm;
        }
        // Stopped meanwhile: nothing is recorded.
        if (stopped_) co_return;
        // Why grabbing stops goes to each part that records; what a start leaves out to this one.
        stream = std::make_shared<ScreenStream>(configuration_, ScreenStream::Handlers{{}, events_.warning, {}});
        // On the calling thread: watching clicks needs its event loop.
        stream->start();
        ownStream_ = !shelf_;
        if (shelf_) shelf_->keepRunning(stream);
    }
    if (stopped_) co_return;
    stream_ = stream;
    // A stream that began before the recording's sound sources had opened hears them from this part on.
    if (configuration_.sound) stream_->hear(configuration_.sound, nullptr);
    const auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch());
    stretch_ = stream_->attach(output_, observers_, ScreenStream::Handlers{events_.didStopWithError, events_.warning, {}},
                               configuration_.takeSound, configuration_.overlay,
                               from_.value_or(configuration_.earliest.value_or(now)));
}

void ScreenRecordingStream::hear(std::shared_ptr<media::RecordingSoundSources> sound,
                                 std::shared_ptr<media::TakeSound> takeSound)
{
    configuration_.sound = sound;
    configuration_.takeSound = takeSound;
    if (stream_) stream_->hear(std::move(sound), std::move(takeSound));
}

void ScreenRecordingStream::endAt(std::chrono::nanoseconds hostTime)
{
    output_->endAt(hostTime);
    if (stretch_) stretch_->endAt(hostTime);
}

QCoro::Task<> ScreenRecordingStream::stopCapture()
{
    if (!stopped_) {
        // Nothing after this moment is recorded, however long the stop thread takes to get going.
        endAt(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()));
        if (ownStream_) stream_->stopWatchingPresses();
        stopped_ = waiter_.submit([stream = stream_, stretch = stretch_, own = ownStream_, output = output_] {
            if (stretch) stream->detach(stretch);
            if (own) stream->stop();
            // Never attached: the output ends without a movie.
            if (!stretch) output->end();
        });
    }
    QFuture<void> stopped = *stopped_;
    co_await stopped;
}

RecordingStream::Span ScreenRecordingStream::recorded() const
{
    if (!stretch_) return {};
    return Span{stretch_->length(), stretch_->pictureless(), from_ ? stretch_->unpictured() : std::chrono::nanoseconds(0)};
}

} // namespace vesk
