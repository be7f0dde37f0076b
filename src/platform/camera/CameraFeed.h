#pragma once

#include "platform/SerialQueue.h"
#include "platform/camera/CameraCapture.h"

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>

namespace vesk {

class CameraSystem;

// One running camera. Pictures and their host-clock times reach `frame` on the owner's frame queue, one at a
// time and in order. At most `waitingLimit` pictures wait for a slow owner: past that, the waiting picture whose
// neighbours lie closest in time is dropped (never the newest), so what reaches the owner stays evenly spread
// over the time it fell behind, without a backlog beyond the limit. Failures of the running camera (disconnected, stopped) reach `failed` on the capture thread,
// each time they happen; the owner hops where it needs to. Opening, starting and stopping run one at a time
// on the feed's own session queue. A feed is started once.
class CameraFeed {
public:
    using FrameHandler = CameraCapture::FrameHandler;
    using FailureHandler = CameraCapture::FailureHandler;

    CameraFeed(SerialQueue& frameQueue, FrameHandler frame, FailureHandler failed);
    CameraFeed(SerialQueue& frameQueue, FrameHandler frame, FailureHandler failed, std::shared_ptr<CameraSystem> system,
               int waitingLimit = defaultWaitingLimit);

    // A live view wants the latest picture: two may wait.
    static constexpr int defaultWaitingLimit = 2;
    // Stops a camera still running, without waiting for the frame queue.
    ~CameraFeed();
    CameraFeed(const CameraFeed&) = delete;
    CameraFeed& operator=(const CameraFeed&) = delete;

    // Returns once the camera (empty id: the default one) streams. Throws the camera's sentences: access,
    // not connected, cannot provide video frames, could not start; or the system's error.
    QCoro::Task<> start(QString deviceID);
    // The camera makes pictures at least this far apart from now on (zero, as at first: every one it takes).
    void setSpacing(std::chrono::nanoseconds spacing);
    // Stops the camera and returns after every picture already handed to the frame queue has been handled;
    // no `frame` call follows. Never fails; harmless on a feed that never started.
    QCoro::Task<> stop();

private:
    struct State;
    std::shared_ptr<State> state_;
    // Outside the state: work items own the state, and the last owner may be an item on this queue.
    std::unique_ptr<SerialQueue> session_;
};

} // namespace vesk
