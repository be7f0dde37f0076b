#pragma once

#include "platform/SerialQueue.h"
#include "platform/media/Time.h"

#include <QImage>
#include <QPromise>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace vesk {

namespace media {
class VideoWriter;
}

// Encodes the camera pictures of one recorded part into a QuickTime movie with one H.264 track, sized by the
// first picture, whose time zero is that first picture's host-clock time. All its state lives on its queue:
// `append` runs there (the camera feed delivers on it), the other operations post work to it.
class CameraClipWriter {
public:
    using FailureHandler = std::function<void(std::exception_ptr error)>;
    struct Timing {
        // How long `waitForFirstFrame` waits.
        std::chrono::milliseconds firstFrameTimeout{12000};
        // The host clock, steady_clock by default.
        std::function<media::Time()> now;
    };

    // `failed` hears of failures while pictures are written, on the queue.
    CameraClipWriter(QString url, FailureHandler failed);
    CameraClipWriter(QString url, FailureHandler failed, Timing timing);
    ~CameraClipWriter();
    CameraClipWriter(const CameraClipWriter&) = delete;
    CameraClipWriter& operator=(const CameraClipWriter&) = delete;

    SerialQueue& queue() { return *queue_; }
    const QString& url() const { return url_; }

    // On the queue. Pictures with a time that is not a number, or not later than the last written one, and
    // every picture after a failure or once closed, are ignored.
    void append(const QImage& picture, const media::Time& time);

    // The clip's start time once a picture has been written. Fails with the stored failure, with
    // CancellationError on a closed writer or a second waiter, and with "The camera did not provide any
    // frames. Reconnect it and try again." after the time-out (which neither fails nor closes the writer).
    QCoro::Task<media::Time> waitForFirstFrame();
    // What a cancelled wait does: the waiter gets CancellationError and the writer closes.
    void cancelFirstFrameWait();
    // Closes and writes out the clip, which ends at the later of the last picture + 1/30 s and now; returns
    // its start time. Fails with the stored failure, else "No camera frames were recorded." when nothing was
    // written, and with the encoder's error when writing out fails.
    QCoro::Task<media::Time> finish();
    // Closes, abandons and deletes the clip. Never fails.
    QCoro::Task<> cancel();

    static media::Time hostNow();

private:
    struct State;
    std::shared_ptr<State> state_;
    QString url_;
    std::unique_ptr<SerialQueue> queue_;
};

} // namespace vesk
