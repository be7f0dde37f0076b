/*
 * Runs a made-up camera that draws its pictures on a thread of its own. open() hands the settings
 * to a capture, whose start() launches a loop paced by the steady clock: each turn waits until the
 * next picture is due, draws it if it is wanted and calls the frame handler on that thread. stop()
 * sets a flag under the lock, wakes the loop and joins it.
 */
#include "platform/camera/SyntheticCameraSystem.h"

#include "platform/camera/CameraError.h"

#include <QColor>
#include <QRegularExpression>
#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace vesk {

namespace {

// Pictures a camera's driver keeps for a reader that is late, as the V4L2 capture asks for.
constexpr qint64 driverBuffers = 4;

class SyntheticCapture : public CameraCapture {
public:
    explicit SyntheticCapture(SyntheticCameraSystem::Settings settings)
        : settings_(settings)
    {
    }
    ~SyntheticCapture() override { stop(); }

    void start(FrameHandler frame, FailureHandler) override
    {
        // The handler and the flag are set before the thread exists, so neither needs the lock
        // here.
        frame_ = std::move(frame);
        stopping_ = false;
        thread_ = std::thread([this] {
            QThread::currentThread()->setObjectName(QStringLiteral("app.vesk.camera.synthetic"));
            run();
        });
    }

    void stop() override
    {
        {
            // The loop tests the flag under this lock, so the wake-up cannot fall between its test
            // and its wait.
            std::lock_guard guard(lock_);
            stopping_ = true;
        }
        wake_.notify_all();
        // Not joinable before a start or after an earlier stop, so the destructor may stop again.
        // The frame handler must not call this, as a thread cannot join itself.
        if (thread_.joinable()) thread_.join();
    }

private:
    void run()
    {
        using Clock = std::chrono::steady_clock;
        const auto step = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1 / settings_.frameRate));
        auto next = Clock::now();
        for (qint64 index = 0;; ++index) {
            {
                std::unique_lock guard(lock_);
                // A due time already past does not sleep, which lets a late loop catch up.
                if (wake_.wait_until(guard, next, [this] { return stopping_; })) return;
            }
            // As a camera's driver does: each picture carries the time it was taken, and a reader held up finds
            // the pictures of the driver's buffers waiting with their own times; older ones are lost.
            const qint64 late = (Clock::now() - next) / step;
            // Held up by 10 steps, the loop moves both index and next 6 ahead and makes the rest
            // back to back, each with its own due time.
            if (late > driverBuffers) {
                index += late - driverBuffers;
                next += step * (late - driverBuffers);
            }
            const auto taken = std::chrono::duration_cast<std::chrono::nanoseconds>(next.time_since_epoch()).count();
            next += step;
            // An unwanted picture costs no drawing, yet index still advances, so colour and bar
            // keep to the schedule.
            if (!wanted(taken)) continue;
            QImage picture(settings_.size, QImage::Format_RGB32);
            picture.fill(QColor::fromHsv(int(index * 3 % 360), 160, 220));
            const int bar = std::max(1, settings_.size.width() / 16);
            // Keeps the bar inside the row: at 1280 wide it is 80 pixels, x stays below 1200 and
            // wraps after 150 pictures.
            const int x = int(index * 8 % std::max(1, settings_.size.width() - bar));
            for (int y = 0; y < picture.height(); ++y) {
                auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
                std::fill(row + x, row + x + bar, qRgb(255, 255, 255));
            }
            frame_(picture, media::Time(taken, 1000000000));
        }
    }

    SyntheticCameraSystem::Settings settings_;
    FrameHandler frame_;
    std::mutex lock_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace

SyntheticCameraSystem::SyntheticCameraSystem(Settings settings)
    : settings_(settings)
{
}

std::optional<SyntheticCameraSystem::Settings> SyntheticCameraSystem::fromEnvironment()
{
    const QString value = qEnvironmentVariable("VESK_SYNTHETIC_CAMERA");
    if (value.isEmpty()) return std::nullopt;
    Settings settings;
    static const QRegularExpression pattern(QStringLiteral("^(\\d{1,4})x(\\d{1,4})@(\\d{1,3})$"));
    const QRegularExpressionMatch match = pattern.match(value);
    if (match.hasMatch()) {
        const QSize size(match.captured(1).toInt(), match.captured(2).toInt());
        const int rate = match.captured(3).toInt();
        // A zero, as in 0x720@30, leaves the defaults in place, just like text that does not match
        // the pattern.
        if (!size.isEmpty() && rate > 0) settings = {size, double(rate)};
    }
    return settings;
}

std::vector<CameraDeviceChoice> SyntheticCameraSystem::available()
{
    return {{deviceID(), QStringLiteral("Synthetic camera")}};
}

std::unique_ptr<CameraCapture> SyntheticCameraSystem::open(const QString& id)
{
    if (!id.isEmpty() && id != deviceID()) throw CameraError(CameraError::Kind::notConnected);
    return std::make_unique<SyntheticCapture>(settings_);
}

} // namespace vesk
