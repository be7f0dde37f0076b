#include "recording/capture/CameraRecording.h"

#include "library/UuidText.h"
#include "library/VeskError.h"
#include "platform/Platform.h"
#include "platform/camera/CameraFeed.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <qcoro/qcorofuture.h>

namespace vesk {

namespace {

// A quarter of a second of 30 fps pictures may wait while the encoder is held up (a busy machine): every one
// still reaches the clip with its time once it catches up, and a longer hold-up leaves gaps spread evenly.
constexpr int waitingPictures = 8;

} // namespace

CameraRecording::CameraRecording(CameraOverlayOptions options, const QString& directory, Failed failed)
    : CameraRecording(options, directory, std::move(failed), nullptr, CameraClipWriter::Timing{})
{
}

CameraRecording::CameraRecording(CameraOverlayOptions options, const QString& directory, Failed failed,
                                 std::shared_ptr<CameraSystem> cameras, CameraClipWriter::Timing timing)
    : url_(QDir(directory).filePath(QStringLiteral("Vesk-camera-%1.mov").arg(newUuidText())))
    , options_(options)
    , failed_(std::move(failed))
    , cameras_(std::move(cameras))
    , timing_(std::move(timing))
{
}

CameraRecording::~CameraRecording()
{
    // The feed stops before the writer it delivers to goes.
    feed_.reset();
    writer_.reset();
}

std::shared_ptr<CameraRecording> CameraRecording::make(const CameraOverlayOptions& options, const QString& directory,
                                                       Failed failed)
{
    return std::make_shared<CameraRecording>(options, directory, std::move(failed));
}

void CameraRecording::reportFailure(std::exception_ptr error) const
{
    if (failed_) failed_(id_, std::move(error));
}

QCoro::Task<> CameraRecording::start(QString deviceID)
{
    // Reports come from the writer's queue and the capture thread and reach the owner on the main thread.
    const std::weak_ptr<bool> alive = alive_;
    const auto report = [this, alive](std::exception_ptr error) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [this, alive, error] {
                if (alive.lock()) reportFailure(error);
            },
            Qt::QueuedConnection);
    };
    writer_ = std::make_unique<CameraClipWriter>(url_, report, timing_);
    CameraClipWriter* writer = writer_.get();
    CameraFeed::FrameHandler frame = [writer](const QImage& picture, const media::Time& time) { writer->append(picture, time); };
    feed_ = std::make_unique<CameraFeed>(writer_->queue(), std::move(frame), report, cameras_ ? cameras_ : Platform::cameras(),
                                         waitingPictures);
    QCoro::Task<> starting = feed_->start(deviceID);
    co_await std::move(starting);
    QCoro::Task<media::Time> first = writer_->waitForFirstFrame();
    const media::Time firstTime = co_await std::move(first);
    firstPicture_ = firstTime.converted(1000000000).value();
}

QCoro::Task<qint64> CameraRecording::finish()
{
    if (finished_) {
        QFuture<qint64> shared = *finished_;
        const qint64 first = co_await shared;
        co_return first;
    }
    auto promise = std::make_shared<QPromise<qint64>>();
    finished_ = promise->future();
    promise->start();
    try {
        if (!writer_) throw VeskError(QStringLiteral("No camera frames were recorded."));
        // Every picture already handed over is written before the clip is closed.
        QCoro::Task<> stopping = feed_->stop();
        co_await std::move(stopping);
        QCoro::Task<media::Time> writing = writer_->finish();
        const media::Time first = co_await std::move(writing);
        const qint64 nanoseconds = first.converted(1000000000).value();
        promise->addResult(nanoseconds);
        promise->finish();
        co_return nanoseconds;
    } catch (...) {
        promise->setException(std::current_exception());
        promise->finish();
        throw;
    }
}

QCoro::Task<> CameraRecording::cancel()
{
    if (feed_) {
        QCoro::Task<> stopping = feed_->stop();
        co_await std::move(stopping);
    }
    if (finished_) {
        QFuture<qint64> running = *finished_;
        try {
            co_await running;
        } catch (...) {
        }
    }
    if (writer_) {
        QCoro::Task<> abandoning = writer_->cancel();
        co_await std::move(abandoning);
    }
    removeTemporaryFile();
}

void CameraRecording::removeTemporaryFile()
{
    QFile::remove(url_);
}

} // namespace vesk
