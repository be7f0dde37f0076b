/*
 * Stands in for real cameras: open() checks the asked id against the listed devices and returns a
 * capture that the test drives by hand. The system and its captures share an atomic pointer to the
 * capture opened last, which is how the test reaches an object the feed owns. Each capture guards
 * its handlers and counters with a mutex.
 */
#include "FakeCameraSystem.h"

#include "platform/camera/CameraError.h"

namespace vesk::test {

namespace {

// Owned by the feed; the start error comes from the system that made it.
class StartFailingCapture : public CameraCapture {
public:
    explicit StartFailingCapture(std::exception_ptr error)
        : error_(std::move(error))
    {
    }
    void start(FrameHandler, FailureHandler) override { std::rethrow_exception(error_); }
    void stop() override {}

private:
    std::exception_ptr error_;
};

} // namespace

FakeCameraSystem::Capture::Capture(std::shared_ptr<std::atomic<Capture*>> latest)
    : latest_(std::move(latest))
{
}

FakeCameraSystem::Capture::~Capture()
{
    Capture* self = this;
    // Clears the pointer only if it still names this capture; a newer one stays reachable.
    latest_->compare_exchange_strong(self, nullptr);
}

void FakeCameraSystem::Capture::start(FrameHandler frame, FailureHandler failed)
{
    QMutexLocker guard(&lock_);
    frame_ = std::move(frame);
    failed_ = std::move(failed);
    started_ = true;
}

void FakeCameraSystem::Capture::stop()
{
    QMutexLocker guard(&lock_);
    started_ = false;
    ++stops_;
}

void FakeCameraSystem::Capture::deliver(const QImage& picture, const media::Time& time)
{
    QMutexLocker guard(&lock_);
    // While stopped, wanted() is not even asked. It gets the time in nanoseconds.
    if (!started_ || !wanted(time.converted(1'000'000'000).value())) return;
    ++handedCount_;
    // Called with the lock held, so a stop() on another thread waits for the handler to return.
    // The handler must not call back into this capture, as the mutex is not recursive.
    frame_(picture, time);
}

void FakeCameraSystem::Capture::fail(std::exception_ptr error)
{
    QMutexLocker guard(&lock_);
    if (started_) failed_(error);
}

bool FakeCameraSystem::Capture::started() const
{
    QMutexLocker guard(&lock_);
    return started_;
}

int FakeCameraSystem::Capture::handed() const
{
    QMutexLocker guard(&lock_);
    return handedCount_;
}

int FakeCameraSystem::Capture::stops() const
{
    QMutexLocker guard(&lock_);
    return stops_;
}

std::unique_ptr<CameraCapture> FakeCameraSystem::open(const QString& deviceID)
{
    openedID = deviceID;
    if (openError) std::rethrow_exception(openError);
    bool found = false;
    for (const CameraDeviceChoice& device : devices) {
        // An empty id matches whichever device is listed; with none listed, even that fails as not
        // connected.
        if (deviceID.isEmpty() || device.id == deviceID) found = true;
    }
    if (!found) throw CameraError(CameraError::Kind::notConnected);
    if (startError) return std::make_unique<StartFailingCapture>(startError);
    auto capture = std::make_unique<Capture>(last_);
    *last_ = capture.get();
    return capture;
}

} // namespace vesk::test
