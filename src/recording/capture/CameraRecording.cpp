#include "recording/capture/CameraRecording.h"

#include "platform/Platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <qcoro/qcorofuture.h>

namespace vesk {

CameraRecording::CameraRecording(const CameraOverlayOptions& options, const QString& directory, FailureHandler failed)
    : CameraRecording(options, directory, std::move(failed), Platform::cameras(), {})
{
}

CameraRecording::CameraRecording(const CameraOverlayOptions& options, const QString& directory, FailureHandler failed,
                                 std::shared_ptr<CameraSystem> cameras, CameraClipWriter::Timing timing)
    : options_(options)
{
    const QString name = QStringLiteral("Vesk-camera-%1.mov").arg(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    // Reports come from the writer's queue and the capture thread; they reach the owner on the main thread,
    // as long as this recording exists.
    const std::weak_ptr<bool> alive = alive_;
    const QUuid id = id_;
    auto report = [alive, id, failed = std::move(failed)](std::exception_ptr error) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [alive, id, failed, error] {
                if (alive.lock()) failed(id, error);
            },
            Qt::QueuedConnection);
    };
    writer_ = std::make_unique<CameraClipWriter>(QDir(directory).filePath(name), report, std::move(timing));
    CameraClipWriter* writer = writer_.get();
    feed_ = std::make_unique<CameraFeed>(
        writer_->queue(), [writer](const QImage& picture, const media::Time& time) { writer->append(picture, time); },
        report, std::move(cameras));
}

CameraRecording::~CameraRecording()
{
    // The feed stops before the writer it delivers to goes.
    feed_.reset();
    writer_.reset();
}

QCoro::Task<> CameraRecording::start(QString deviceID)
{
    QCoro::Task<> starting = feed_->start(deviceID);
    co_await std::move(starting);
    QCoro::Task<media::Time> first = writer_->waitForFirstFrame();
    co_await std::move(first);
}

QCoro::Task<media::Time> CameraRecording::finish()
{
    if (finished_) {
        QFuture<media::Time> shared = *finished_;
        const media::Time first = co_await shared;
        co_return first;
    }
    auto promise = std::make_shared<QPromise<media::Time>>();
    finished_ = promise->future();
    promise->start();
    // Every picture already handed over is written before the clip is closed.
    QCoro::Task<> stopping = feed_->stop();
    co_await std::move(stopping);
    try {
        QCoro::Task<media::Time> writing = writer_->finish();
        const media::Time first = co_await std::move(writing);
        promise->addResult(first);
        promise->finish();
        co_return first;
    } catch (...) {
        promise->setException(std::current_exception());
        promise->finish();
        throw;
    }
}

QCoro::Task<> CameraRecording::cancel()
{
    QCoro::Task<> stopping = feed_->stop();
    co_await std::move(stopping);
    if (finished_) {
        QFuture<media::Time> running = *finished_;
        try {
            co_await running;
        } catch (...) {
        }
    }
    QCoro::Task<> abandoning = writer_->cancel();
    co_await std::move(abandoning);
}

void CameraRecording::removeTemporaryFile()
{
    QFile::remove(url());
}

} // namespace vesk
