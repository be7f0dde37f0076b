/*
 * Runs a live camera preview, one at a time across the app: `start` claims the app model's preview
 * ID and `stop` gives it back. The feed delivers pictures on the frame queue, where the newest is
 * stored under `pictureLock_` and a signal is posted to the model's thread. Failures are posted
 * too, then set the message and stop the feed. The model may be destroyed while `start` or `stop`
 * waits, so both check a QPointer before touching members again.
 */
#include "recording/capture/CameraPreviewModel.h"

#include "library/AppModel.h"
#include "library/VeskError.h"
#include "platform/Platform.h"
#include "platform/camera/CameraFeed.h"

#include <QPointer>

namespace vesk {

CameraPreviewModel::CameraPreviewModel(AppModel& model, QObject* parent)
    : CameraPreviewModel(model, nullptr, parent)
{
}

CameraPreviewModel::CameraPreviewModel(AppModel& model, std::shared_ptr<CameraSystem> cameras, QObject* parent)
    : QObject(parent)
    , model_(model)
    , cameras_(std::move(cameras))
{
}

CameraPreviewModel::~CameraPreviewModel()
{
    *alive_ = false;
    // The feed goes before the queue it delivers on.
    feed_.reset();
    frames_.reset();
}

QString CameraPreviewModel::startingMessage()
{
    return QStringLiteral("Starting camera…");
}

QString CameraPreviewModel::liveMessage()
{
    return QStringLiteral("Preview only. Close this preview before recording. No video is saved.");
}

QString CameraPreviewModel::otherPreviewMessage()
{
    return QStringLiteral("Close the other camera preview first.");
}

std::optional<QString> CameraPreviewModel::recordingRefusal(const AppModel& model)
{
    if (!model.cameraPreviewID()) return std::nullopt;
    return QStringLiteral("Close the camera preview before starting a recording.");
}

QImage CameraPreviewModel::picture() const
{
    QMutexLocker guard(&pictureLock_);
    return picture_;
}

// Made on first use and kept for later starts, together with the queue it delivers on.
CameraFeed& CameraPreviewModel::feed()
{
    if (feed_) return *feed_;
    frames_ = std::make_unique<SerialQueue>(QStringLiteral("app.vesk.camera.preview"));
    // Runs on the frame queue, which this model ends before its members go.
    CameraFeed::FrameHandler frame = [this](const QImage& picture, const media::Time&) {
        QMutexLocker guard(&pictureLock_);
        picture_ = picture;
        // At most one signal is under way: if three pictures arrive before the event loop gets to
        // it, the single signal finds the third in `picture_`.
        if (picturePending_) return;
        picturePending_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                {
                    QMutexLocker inner(&pictureLock_);
                    // Cleared before the signal, so that a picture arriving while receivers run
                    // posts a signal of its own.
                    picturePending_ = false;
                }
                // Emitted with the lock released, because a receiver calling `picture()` takes the
                // same lock.
                Q_EMIT pictureChanged();
            },
            Qt::QueuedConnection);
    };
    const std::weak_ptr<bool> alive = alive_;
    CameraFeed::FailureHandler failure = [this, alive](std::exception_ptr error) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [this, alive, error] {
                // An expired pointer means the model is gone and `this` must not be used; the call
                // is posted to the application object, which outlives the model's own event
                // delivery.
                if (alive.lock()) failed(error);
            },
            Qt::QueuedConnection);
    };
    feed_ = std::make_unique<CameraFeed>(*frames_, std::move(frame), std::move(failure),
                                         cameras_ ? cameras_ : Platform::cameras());
    return *feed_;
}

void CameraPreviewModel::setRunning(bool running)
{
    if (running_ == running) return;
    running_ = running;
    Q_EMIT changed();
}

void CameraPreviewModel::setMessage(const QString& message)
{
    if (message_ == message) return;
    message_ = message;
    Q_EMIT changed();
}

QCoro::Task<> CameraPreviewModel::start(QString deviceID)
{
    if (model_.cameraPreviewID()) {
        setMessage(otherPreviewMessage());
        co_return;
    }
    // Claimed before the wait, so that another start meanwhile, even on this model, is refused.
    model_.setCameraPreviewID(id_);
    const QPointer<CameraPreviewModel> self(this);
    // Kept for later because a catch block cannot contain `co_await`, which the stop after a
    // failure needs.
    std::exception_ptr error;
    try {
        QCoro::Task<> starting = feed().start(deviceID);
        co_await std::move(starting);
    } catch (...) {
        error = std::current_exception();
    }
    if (!self) co_return;
    if (closed_) {
        // Closed while the camera started: stop it again; the message stays.
        QCoro::Task<> stopping = stop();
        co_await std::move(stopping);
        co_return;
    }
    if (error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& failure) {
            // Set before stopping; `stop` leaves the message alone, so the reason stays visible.
            setMessage(describe(failure));
        }
        QCoro::Task<> stopping = stop();
        co_await std::move(stopping);
        co_return;
    }
    setRunning(true);
    setMessage(liveMessage());
}

QCoro::Task<> CameraPreviewModel::stop()
{
    const QPointer<CameraPreviewModel> self(this);
    QCoro::Task<> stopping = feed().stop();
    co_await std::move(stopping);
    if (!self) co_return;
    setRunning(false);
    {
        QMutexLocker guard(&pictureLock_);
        picture_ = QImage();
    }
    // A model whose start was refused may be closed while another preview runs; that one's ID must
    // stay.
    if (model_.cameraPreviewID() == id_) model_.setCameraPreviewID(std::nullopt);
}

QCoro::Task<> CameraPreviewModel::close()
{
    // Set before the wait, so that a `start` still under way sees it on resuming and stops the
    // feed again.
    closed_ = true;
    QCoro::Task<> stopping = stop();
    co_await std::move(stopping);
}

void CameraPreviewModel::failed(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& failure) {
        setMessage(describe(failure));
    }
    // Nobody awaits this task: a QCoro task starts at once and runs on after its handle is
    // dropped.
    QCoro::Task<> stopping = stop();
    Q_UNUSED(stopping);
}

} // namespace vesk
