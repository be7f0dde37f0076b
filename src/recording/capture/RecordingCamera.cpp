#include "recording/capture/RecordingCamera.h"

#include "library/CancellableTask.h"
#include "platform/Platform.h"
#include "platform/camera/CameraFeed.h"

namespace vesk {

namespace {

// A quarter of a second of 30 fps pictures may wait while the queue is held up (a busy machine): each still
// reaches the parts with its time once it catches up, and a longer hold-up leaves gaps spread evenly.
constexpr int waitingPictures = 8;
// While no part takes its pictures (a pause), the camera makes a few a second: the next part's first picture is
// still of its moment, give or take this.
constexpr std::chrono::milliseconds idleSpacing{150};

} // namespace

RecordingCamera::RecordingCamera(std::shared_ptr<CameraSystem> cameras)
    : cameras_(cameras ? std::move(cameras) : Platform::cameras())
{
}

RecordingCamera::~RecordingCamera()
{
    // The feed stops before the queue it delivers on goes.
    feed_.reset();
    queue_.reset();
}

QCoro::Task<> RecordingCamera::start(QString deviceID)
{
    if (!starting_) {
        const auto starting = std::make_shared<CancellableTask>();
        starting_ = starting;
        CameraFeed::FrameHandler frame = [route = route_](const QImage& picture, const media::Time& time) {
            const std::chrono::nanoseconds at(time.converted(1'000'000'000).value());
            std::lock_guard guard(route->lock);
            route->latest = picture;
            route->latestTime = at;
            for (const Taker& taker : route->takers) taker.picture(picture, at);
        };
        CameraFeed::FailureHandler failed = [route = route_](std::exception_ptr error) {
            std::lock_guard guard(route->lock);
            for (const Taker& taker : route->takers) taker.failed(error);
        };
        feed_ = std::make_unique<CameraFeed>(*queue_, std::move(frame), std::move(failed), cameras_, waitingPictures);
        try {
            QCoro::Task<> opening = feed_->start(std::move(deviceID));
            co_await std::move(opening);
        } catch (...) {
            startError_ = std::current_exception();
        }
        starting->finish();
    } else if (!starting_->isFinished()) {
        const std::shared_ptr<CancellableTask> starting = starting_;
        co_await starting->ended();
    }
    if (startError_) std::rethrow_exception(startError_);
}

void RecordingCamera::attach(const void* owner, Picture picture, Failed failed)
{
    {
        std::lock_guard guard(route_->lock);
        // The picture the camera shows now is the part's first.
        if (!route_->latest.isNull()) picture(route_->latest, route_->latestTime);
        route_->takers.push_back(Taker{owner, std::move(picture), std::move(failed)});
    }
    if (feed_) feed_->setSpacing(std::chrono::nanoseconds(0));
}

void RecordingCamera::detach(const void* owner)
{
    bool taken = true;
    {
        std::lock_guard guard(route_->lock);
        std::erase_if(route_->takers, [owner](const Taker& taker) { return taker.owner == owner; });
        taken = !route_->takers.empty();
    }
    if (!taken && feed_) feed_->setSpacing(idleSpacing);
}

QCoro::Task<> RecordingCamera::stop()
{
    if (!feed_) co_return;
    QCoro::Task<> stopping = feed_->stop();
    co_await std::move(stopping);
}

} // namespace vesk
