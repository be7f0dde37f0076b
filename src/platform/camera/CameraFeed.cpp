#include "platform/camera/CameraFeed.h"

#include "platform/Platform.h"
#include "platform/camera/CameraSystem.h"

#include <qcoro/qcorofuture.h>

#include <atomic>

namespace vesk {

namespace {

constexpr int waitingFramesLimit = 2;

} // namespace

struct CameraFeed::State {
    SerialQueue* frameQueue;
    FrameHandler frame;
    FailureHandler failed;
    std::shared_ptr<CameraSystem> system;
    // Touched on the session queue only.
    std::unique_ptr<CameraCapture> capture;
    std::atomic<int> waiting = 0;
    std::atomic<bool> stopped = false;

    // On the session queue.
    void stopCapture()
    {
        if (capture) capture->stop();
        stopped = true;
    }
};

CameraFeed::CameraFeed(SerialQueue& frameQueue, FrameHandler frame, FailureHandler failed)
    : CameraFeed(frameQueue, std::move(frame), std::move(failed), Platform::cameras())
{
}

CameraFeed::CameraFeed(SerialQueue& frameQueue, FrameHandler frame, FailureHandler failed, std::shared_ptr<CameraSystem> system)
    : state_(std::make_shared<State>())
    , session_(std::make_unique<SerialQueue>(QStringLiteral("app.vesk.camera.session")))
{
    state_->frameQueue = &frameQueue;
    state_->frame = std::move(frame);
    state_->failed = std::move(failed);
    state_->system = std::move(system);
}

CameraFeed::~CameraFeed()
{
    State* state = state_.get();
    session_->runAndWait([state] { state->stopCapture(); });
    session_.reset();
}

QCoro::Task<> CameraFeed::start(QString deviceID)
{
    const std::shared_ptr<State> state = state_;
    const std::function<void()> open = [state, deviceID] {
        std::unique_ptr<CameraCapture> capture = state->system->open(deviceID);
        const std::weak_ptr<State> weak = state;
        // Runs on the capture thread; the capture stops before the state goes.
        CameraCapture::FrameHandler deliver = [raw = state.get(), weak](const QImage& picture, const media::Time& time) {
            if (raw->stopped || raw->waiting.load() >= waitingFramesLimit) return;
            ++raw->waiting;
            raw->frameQueue->post([weak, picture, time] {
                const std::shared_ptr<State> alive = weak.lock();
                if (!alive) return;
                --alive->waiting;
                alive->frame(picture, time);
            });
        };
        CameraCapture::FailureHandler report = [raw = state.get()](std::exception_ptr error) {
            if (!raw->stopped) raw->failed(error);
        };
        capture->start(std::move(deliver), std::move(report));
        state->capture = std::move(capture);
    };
    QFuture<void> opening = session_->submit(open);
    co_await opening;
}

QCoro::Task<> CameraFeed::stop()
{
    const std::shared_ptr<State> state = state_;
    // The frames already waiting on the frame queue are handled before the barrier resumes the caller.
    const std::function<void()> halt = [state] {
        state->stopCapture();
        state->frameQueue->runAndWait([] {});
    };
    QFuture<void> stopping = session_->submit(halt);
    co_await stopping;
}

} // namespace vesk
