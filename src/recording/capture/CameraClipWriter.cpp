/*
 * Writes the camera's pictures to a video file of their own, timed from the first picture.
 * Waiting, finishing and cancelling post their steps to one serial queue, which guards the shared
 * state in place of a lock; append() changes that state without posting, so it has to run on the
 * same queue. The first picture opens the writer and answers a waiting waitForFirstFrame(), and
 * finish() closes the file and returns that picture's host time.
 */
#include "recording/capture/CameraClipWriter.h"

#include "library/CancellationError.h"
#include "library/VeskError.h"
#include "platform/media/VideoWriter.h"

#include <QFile>

#include <qcoro/qcorofuture.h>

namespace vesk {

namespace {

// Units per second of a host time, so a count of nanoseconds can be used as it is: 1,500,000,000
// stands for 1.5 s.
constexpr qint32 hostTimescale = 1000000000;

} // namespace

// Held by shared pointer and captured by the queued work, so it lives until the last piece of that
// work has run.
struct CameraClipWriter::State {
    QString url;
    FailureHandler failed;
    Timing timing;
    std::unique_ptr<media::VideoWriter> writer;
    bool finished = false;
    // origin is set when the writer opens and is the zero of the file's times; first is set once a
    // picture has been accepted, and last moves with each accepted one.
    std::optional<media::Time> first;
    std::optional<media::Time> origin;
    std::optional<media::Time> last;
    std::exception_ptr error;
    bool closed = false;
    std::shared_ptr<QPromise<media::Time>> ready;

    // Answers the waiter with an error, if there is one. The promise is dropped afterwards because
    // it may be settled just once.
    void resumeWaiter(const std::exception_ptr& failure)
    {
        if (!ready) return;
        ready->setException(failure);
        ready->finish();
        ready.reset();
    }

    // The error is stored before anyone is told, and from then on append() ignores pictures.
    void fail(std::exception_ptr failure)
    {
        error = failure;
        resumeWaiter(failure);
        if (failed) failed(failure);
    }

    // Stops the intake of pictures for good. Calling it again changes nothing, as the waiter is
    // already gone.
    void close()
    {
        closed = true;
        resumeWaiter(std::make_exception_ptr(CancellationError()));
    }
};

media::Time CameraClipWriter::hostNow()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return media::Time(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count(), hostTimescale);
}

CameraClipWriter::CameraClipWriter(QString url, FailureHandler failed)
    : CameraClipWriter(std::move(url), std::move(failed), Timing{})
{
}

CameraClipWriter::CameraClipWriter(QString url, FailureHandler failed, Timing timing)
    : state_(std::make_shared<State>())
    , url_(url)
    , queue_(std::make_unique<SerialQueue>(QStringLiteral("app.vesk.camera.frames")))
{
    if (!timing.now) timing.now = &CameraClipWriter::hostNow;
    // Moved only now: url_ was copied from the same argument in the initialiser list above.
    state_->url = std::move(url);
    state_->failed = std::move(failed);
    state_->timing = std::move(timing);
}

CameraClipWriter::~CameraClipWriter()
{
    // Work still queued runs against the state before the queue ends.
    queue_.reset();
}

void CameraClipWriter::append(const QImage& picture, const media::Time& time)
{
    State& s = *state_;
    if (s.closed || s.error || !time.isNumeric() || picture.isNull()) return;
    // Times must rise strictly: after a picture at 2.0 s, another at 2.0 s or 1.9 s is dropped.
    if (s.last && time <= *s.last) return;
    try {
        // Opened at the first picture because the video takes its size from it. The origin is set
        // only once the writer has been made.
        if (!s.writer) {
            media::VideoWriter::Settings settings;
            settings.size = picture.size();
            settings.frameRate = 30;
            settings.container = media::VideoWriter::Container::QuickTime;
            // Encoded live next to the screen: the fastest preset that keeps the picture clean.
            settings.preset = QStringLiteral("superfast");
            settings.crf = 20;
            // A crash keeps the camera's pictures as it keeps the screen's, up to the last one encoded.
            settings.fragmented = true;
            settings.zeroLatency = true;
            auto writer = std::make_unique<media::VideoWriter>(s.url, settings);
            s.origin = time;
            s.writer = std::move(writer);
        }
        // With an origin of 50.0 s, a picture taken at 50.5 s goes into the file at 0.5 s, and the
        // first one at 0.
        s.writer->addFrame(picture, time - *s.origin);
    } catch (...) {
        // The encoder's own error, passed on as it came.
        s.fail(std::current_exception());
        return;
    }
    // Comes after addFrame(), so the waiter hears only of a picture the writer accepted.
    if (!s.first) {
        s.first = s.origin ? *s.origin : time;
        if (s.ready) {
            s.ready->addResult(*s.first);
            s.ready->finish();
            s.ready.reset();
        }
    }
    s.last = time;
}

QCoro::Task<media::Time> CameraClipWriter::waitForFirstFrame()
{
    const std::shared_ptr<State> state = state_;
    auto promise = std::make_shared<QPromise<media::Time>>();
    QFuture<media::Time> waiting = promise->future();
    promise->start();
    const std::chrono::milliseconds timeout = state->timing.firstFrameTimeout;
    SerialQueue* queue = queue_.get();
    queue->post([state, promise, timeout, queue] {
        State& s = *state;
        std::exception_ptr refusal;
        // The order matters: an earlier error is passed on first, a closed writer or a second
        // waiter gets a cancellation, and only then does a picture that has already come answer at
        // once.
        if (s.error) {
            refusal = s.error;
        } else if (s.closed || s.ready) {
            refusal = std::make_exception_ptr(CancellationError());
        } else if (s.first) {
            promise->addResult(*s.first);
            promise->finish();
            return;
        }
        if (refusal) {
            promise->setException(refusal);
            promise->finish();
            return;
        }
        s.ready = promise;
        queue->postAfter(timeout, [state, promise] {
            // If this wait has been answered, ready is empty or belongs to another wait, and the
            // timeout does nothing.
            if (state->ready != promise) return;
            state->resumeWaiter(std::make_exception_ptr(
                VeskError(QStringLiteral("The camera did not provide any frames. Reconnect it and try again."))));
        });
    });
    const media::Time first = co_await waiting;
    co_return first;
}

// Closes the writer as a whole, not just the wait: later pictures are dropped, though finish() can
// still complete what was written before.
void CameraClipWriter::cancelFirstFrameWait()
{
    const std::shared_ptr<State> state = state_;
    queue_->post([state] { state->close(); });
}

QCoro::Task<media::Time> CameraClipWriter::finish()
{
    const std::shared_ptr<State> state = state_;
    const std::function<media::Time()> finishing = [state]() -> media::Time {
        State& s = *state;
        s.close();
        if (!s.first || !s.last || !s.writer || s.error) {
            s.writer.reset(); // abandons its temporary file
            if (s.error) std::rethrow_exception(s.error);
            throw VeskError(QStringLiteral("No camera frames were recorded."));
        }
        if (!s.finished) {
            // The last picture stays for at least a thirtieth of a second, or until now if that is
            // later: last at 10.00 s, it ends at about 10.033 s when now is 10.01 s, and at 10.5 s
            // when now is 10.5 s.
            const media::Time end = media::max(*s.last + media::Time(1, 30), s.timing.now());
            try {
                s.writer->finish(end - *s.origin);
            } catch (...) {
                s.writer.reset();
                throw; // the encoder's own error
            }
            s.finished = true;
        }
        // A repeated call after success skips the writing and returns the same time, which tells
        // where the file's zero lies on the host clock.
        return *s.first;
    };
    QFuture<media::Time> done = queue_->submit(finishing);
    const media::Time first = co_await done;
    co_return first;
}

// Deletes the clip even when finish() has already completed it. The writer is let go first, so
// nothing is still writing when the file is removed.
QCoro::Task<> CameraClipWriter::cancel()
{
    const std::shared_ptr<State> state = state_;
    const std::function<void()> cancelling = [state] {
        State& s = *state;
        s.close();
        s.writer.reset(); // an unfinished writer removes its temporary file
        QFile::remove(s.url);
    };
    QFuture<void> done = queue_->submit(cancelling);
    co_await done;
}

} // namespace vesk
