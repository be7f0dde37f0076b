#include "recording/capture/CameraRecording.h"

#include "library/CancellationError.h"
#include "library/VeskError.h"
#include "recording/capture/CameraOverlayRenderer.h"
#include "recording/capture/RecordingCamera.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPromise>

#include <qcoro/qcorofuture.h>

#include <deque>
#include <mutex>

namespace vesk {

namespace {

// Pictures kept for the screen pictures still being drawn: a screen picture grabbed a moment before the
// newest camera picture still finds the one of its time.
constexpr size_t keptPictures = 4;

// The middle of the picture in the proportions of `size`, scaled to it, opaque. The middle is scaled where it
// lies in the picture, not copied out first.
QImage filled(const QImage& picture, QSize size)
{
    if (size.isEmpty() || picture.isNull()) return {};
    // Whole bytes a pixel, so that the middle can be looked at where it lies.
    const QImage whole = picture.depth() < 8 ? picture.convertToFormat(QImage::Format_RGB32) : picture;
    const QSize middle = size.scaled(whole.size(), Qt::KeepAspectRatio);
    const QPoint corner((whole.width() - middle.width()) / 2, (whole.height() - middle.height()) / 2);
    const QImage view(whole.constBits() + corner.y() * whole.bytesPerLine() + corner.x() * (whole.depth() / 8), middle.width(),
                      middle.height(), whole.bytesPerLine(), whole.format());
    return view.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB32);
}

} // namespace

struct CameraRecording::State {
    State(QSize pictureSize, const CameraOverlayOptions& options)
        : options(options)
        , pictureSize(pictureSize)
        , renderer(pictureSize, options)
    {
    }

    const CameraOverlayOptions options;
    // For the screen pictures of the size given; pictures of another size get a renderer of their own, on the
    // drawing thread.
    const QSize pictureSize;
    const CameraOverlayRenderer renderer;
    std::optional<CameraOverlayRenderer> otherSize;
    QSize otherSizeFor;

    // A camera picture filled into the square, and the same cut to the overlay's shape for `renderer`.
    struct Picture {
        std::chrono::nanoseconds time;
        QImage filled;
        QImage shaped;
    };

    std::mutex lock;
    // The newest last.
    std::deque<Picture> pictures;
    // Failed or cancelled: nothing more is drawn.
    bool closed = false;
    std::optional<Shown> shown;
    // The start waiting for the first picture.
    std::shared_ptr<QPromise<void>> ready;

    // Under the lock.
    void resumeStart(const std::exception_ptr& failure)
    {
        if (!ready) return;
        if (failure) ready->setException(failure);
        ready->finish();
        ready.reset();
    }

    void close(const std::exception_ptr& why)
    {
        std::lock_guard guard(lock);
        closed = true;
        pictures.clear();
        resumeStart(why);
    }
};

CameraRecording::CameraRecording(CameraOverlayOptions options, QSize pictureSize, Failed failed,
                                 std::shared_ptr<RecordingCamera> camera)
    : options_(options)
    , failed_(std::move(failed))
    , firstPictureTimeout_(12000)
    , state_(std::make_shared<State>(pictureSize, options))
    , camera_(std::move(camera))
{
    ownCamera_ = !camera_;
    if (ownCamera_) camera_ = std::make_shared<RecordingCamera>();
}

CameraRecording::CameraRecording(CameraOverlayOptions options, QSize pictureSize, Failed failed,
                                 std::shared_ptr<CameraSystem> cameras, std::chrono::milliseconds firstPictureTimeout)
    : options_(options)
    , failed_(std::move(failed))
    , firstPictureTimeout_(firstPictureTimeout)
    , state_(std::make_shared<State>(pictureSize, options))
    , camera_(std::make_shared<RecordingCamera>(std::move(cameras)))
    , ownCamera_(true)
{
}

CameraRecording::~CameraRecording()
{
    // No picture comes to this part any more; a camera of its own stops as it goes.
    camera_->detach(this);
}

std::shared_ptr<CameraRecording> CameraRecording::make(const CameraOverlayOptions& options, QSize pictureSize, Failed failed)
{
    return std::make_shared<CameraRecording>(options, pictureSize, std::move(failed));
}

void CameraRecording::reportFailure(std::exception_ptr error) const
{
    if (failed_) failed_(id_, std::move(error));
}

void CameraRecording::take(const QImage& picture, std::chrono::nanoseconds hostTime)
{
    State& s = *state_;
    // Cut, scaled and shaped here, once for each camera picture, on the camera's thread: the drawing thread only
    // places it, copying and making nothing for each screen picture.
    QImage prepared = filled(picture, s.renderer.cameraSize());
    QImage shaped = s.renderer.shaped(prepared);
    std::lock_guard guard(s.lock);
    if (s.closed || (!s.pictures.empty() && hostTime <= s.pictures.back().time)) return;
    s.pictures.push_back(State::Picture{hostTime, std::move(prepared), std::move(shaped)});
    while (s.pictures.size() > keptPictures) s.pictures.pop_front();
    s.resumeStart(nullptr);
}

QCoro::Task<> CameraRecording::start(QString deviceID)
{
    const std::shared_ptr<State> state = state_;
    auto ready = std::make_shared<QPromise<void>>();
    QFuture<void> firstPicture = ready->future();
    ready->start();
    {
        std::lock_guard guard(state->lock);
        if (state->closed) throw CancellationError();
        state->ready = ready;
    }
    // Failures come from the capture thread and reach the owner on the main thread.
    const std::weak_ptr<bool> alive = alive_;
    RecordingCamera::Failed failed = [this, alive, state](std::exception_ptr error) {
        // A camera gone shows in no later picture.
        state->close(error);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [this, alive, error] {
                if (alive.lock()) reportFailure(error);
            },
            Qt::QueuedConnection);
    };
    const std::shared_ptr<RecordingCamera> camera = camera_;
    std::exception_ptr refused;
    try {
        QCoro::Task<> starting = camera->start(deviceID);
        co_await std::move(starting);
    } catch (...) {
        refused = std::current_exception();
    }
    if (refused) {
        std::lock_guard guard(state->lock);
        if (state->ready == ready) state->ready.reset();
        std::rethrow_exception(refused);
    }
    camera->attach(this, [this](const QImage& picture, std::chrono::nanoseconds time) { take(picture, time); }, std::move(failed));
    camera->queue().postAfter(firstPictureTimeout_, [state, ready] {
        std::lock_guard guard(state->lock);
        if (state->ready != ready) return;
        state->resumeStart(
            std::make_exception_ptr(VeskError(QStringLiteral("The camera did not provide any frames. Reconnect it and try again."))));
    });
    co_await firstPicture;
}

void CameraRecording::draw(QImage& picture, std::chrono::nanoseconds hostTime)
{
    State& s = *state_;
    if (picture.size() != s.pictureSize && (!s.otherSize || s.otherSizeFor != picture.size())) {
        s.otherSize.emplace(picture.size(), s.options);
        s.otherSizeFor = picture.size();
    }
    const CameraOverlayRenderer& renderer = picture.size() == s.pictureSize ? s.renderer : *s.otherSize;
    if (renderer.area().isEmpty()) return;
    State::Picture camera;
    {
        std::lock_guard guard(s.lock);
        if (s.closed || s.pictures.empty()) return;
        // The picture of this screen picture's time; the oldest kept when the camera is ahead of the screen.
        auto taken = s.pictures.begin();
        for (auto it = s.pictures.begin(); it != s.pictures.end() && it->time <= hostTime; ++it) taken = it;
        camera = *taken;
        if (s.shown) s.shown->last = hostTime;
        else s.shown = Shown{hostTime, hostTime};
    }
    QPainter painter(&picture);
    if (&renderer == &s.renderer && !camera.shaped.isNull()) renderer.drawShaped(painter, camera.shaped);
    else renderer.draw(painter, std::move(camera.filled));
}

std::optional<CameraRecording::Shown> CameraRecording::shown() const
{
    std::lock_guard guard(state_->lock);
    return state_->shown;
}

QCoro::Task<> CameraRecording::finish()
{
    const std::shared_ptr<RecordingCamera> camera = camera_;
    if (ownCamera_) {
        QCoro::Task<> stopping = camera->stop();
        co_await std::move(stopping);
    }
    camera->detach(this);
    // The screen's last pictures, still on their way, keep the camera's last picture.
    std::lock_guard guard(state_->lock);
    state_->resumeStart(std::make_exception_ptr(CancellationError()));
}

QCoro::Task<> CameraRecording::cancel()
{
    // A start waiting for the first picture ends at once.
    state_->close(std::make_exception_ptr(CancellationError()));
    const std::shared_ptr<RecordingCamera> camera = camera_;
    camera->detach(this);
    if (ownCamera_) {
        QCoro::Task<> stopping = camera->stop();
        co_await std::move(stopping);
    }
}

} // namespace vesk
