#include "platform/camera/CameraFeed.h"

#include "platform/Platform.h"
#include "platform/camera/CameraSystem.h"

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <mutex>
#include <optional>

namespace vesk {

struct CameraFeed::State {
    struct Waiting {
        QImage picture;
        media::Time time;
    };

    SerialQueue* frameQueue;
    FrameHandler frame;
    FailureHandler failed;
    std::shared_ptr<CameraSystem> system;
    size_t waitingLimit = 2;
    // Touched on the session queue only.
    std::unique_ptr<CameraCapture> capture;
    std::chrono::nanoseconds spacing{0};
    std::atomic<bool> stopped = false;

    // Pictures on their way to the frame queue, oldest first; one hand-over at a time is posted there.
    std::mutex lock;
    std::deque<Waiting> waiting;
    std::optional<media::Time> lastHanded;
    bool handing = false;

    // On the capture thread, under the lock: drops the waiting picture (not the newest) whose removal leaves the
    // shortest gap between the pictures around it. The last picture handed over is the first one's neighbour;
    // before any, the first stays as the start of what the owner gets, unless it is the only one to drop.
    void thin()
    {
        size_t dropped = 0;
        std::optional<media::Time> narrowest;
        for (size_t i = lastHanded ? 0 : 1; i + 1 < waiting.size(); ++i) {
            const media::Time& before = i > 0 ? waiting[i - 1].time : *lastHanded;
            const media::Time gap = waiting[i + 1].time - before;
            if (!narrowest || gap < *narrowest) {
                narrowest = gap;
                dropped = i;
            }
        }
        waiting.erase(waiting.begin() + std::ptrdiff_t(dropped));
    }

    // On the frame queue: the oldest waiting picture, or none.
    std::optional<Waiting> next()
    {
        std::lock_guard guard(lock);
        if (waiting.empty()) {
            handing = false;
            return std::nullopt;
        }
        Waiting first = std::move(waiting.front());
        waiting.pop_front();
        lastHanded = first.time;
        return first;
    }

    // On the capture thread.
    static void arrive(const std::shared_ptr<State>& state, const QImage& picture, const media::Time& time)
    {
        State& s = *state;
        {
            std::lock_guard guard(s.lock);
            if (s.stopped) return;
            s.waiting.push_back({picture, time});
            if (s.waiting.size() > s.waitingLimit) s.thin();
            if (s.handing) return;
            s.handing = true;
        }
        postHandOver(std::weak_ptr<State>(state), s.frameQueue);
    }

    // One picture to the owner per work item, so the owner's other work on its queue takes turns with them.
    static void postHandOver(std::weak_ptr<State> weak, SerialQueue* queue)
    {
        queue->post([weak, queue] {
            const std::shared_ptr<State> alive = weak.lock();
            if (!alive) return;
            std::optional<Waiting> picture = alive->next();
            if (!picture) return;
            alive->frame(picture->picture, picture->time);
            postHandOver(weak, queue);
        });
    }

    // On the frame queue, once the capture has stopped: what still waits reaches the owner now.
    void handOverRest()
    {
        while (std::optional<Waiting> picture = next()) frame(picture->picture, picture->time);
    }

    // On the session queue.
    void stopCapture()
    {
        if (capture) capture->stop();
        std::lock_guard guard(lock);
        stopped = true;
    }
};

CameraFeed::CameraFeed(SerialQueue& frameQueue, FrameHandler frame, FailureHandler failed)
    : CameraFeed(frameQueue, std::move(frame), std::move(failed), Platform::cameras())
{
}

CameraFeed::CameraFeed(SerialQueue& frameQueue, FrameHandler frame, FailureHandler failed, std::shared_ptr<CameraSystem> system,
                       int waitingLimit)
    : state_(std::make_shared<State>())
    , session_(std::make_unique<SerialQueue>(QStringLiteral("app.vesk.camera.session")))
{
    state_->frameQueue = &frameQueue;
    state_->frame = std::move(frame);
    state_->failed = std::move(failed);
    state_->system = std::move(system);
    state_->waitingLimit = size_t(std::max(1, waitingLimit));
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
        CameraCapture::FrameHandler deliver = [weak](const QImage& picture, const media::Time& time) {
            if (const std::shared_ptr<State> alive = weak.lock()) State::arrive(alive, picture, time);
        };
        CameraCapture::FailureHandler report = [raw = state.get()](std::exception_ptr error) {
            if (!raw->stopped) raw->failed(error);
        };
        capture->setSpacing(state->spacing);
        capture->start(std::move(deliver), std::move(report));
        state->capture = std::move(capture);
    };
    QFuture<void> opening = session_->submit(open);
    co_await opening;
}

void CameraFeed::setSpacing(std::chrono::nanoseconds spacing)
{
    // In turn with the opening, which hands it to a capture made meanwhile.
    session_->post([state = state_, spacing] {
        state->spacing = spacing;
        if (state->capture) state->capture->setSpacing(spacing);
    });
}

QCoro::Task<> CameraFeed::stop()
{
    const std::shared_ptr<State> state = state_;
    // The pictures already captured are handled before the barrier resumes the caller.
    const std::function<void()> halt = [state] {
        state->stopCapture();
        state->frameQueue->runAndWait([state] { state->handOverRest(); });
    };
    QFuture<void> stopping = session_->submit(halt);
    co_await stopping;
}

} // namespace vesk
