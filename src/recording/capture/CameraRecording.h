#pragma once

#include "library/CameraOverlayOptions.h"

#include <QImage>
#include <QSize>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace vesk {

class CameraSystem;
class RecordingCamera;

// The camera picture of one recorded part, drawn into the part's screen pictures as they are encoded: the
// camera's latest pictures are kept cut to the overlay's square, and each screen picture gets the one taken at
// or just before it. So a camera part is saved like any other, and a crash keeps its camera with its screen.
// Lives on the main thread; every failure of the camera reaches `failed` there, tagged with this recording's id,
// for as long as the recording exists.
class CameraRecording {
public:
    using Failed = std::function<void(const QUuid& id, std::exception_ptr error)>;
    using Maker = std::function<std::shared_ptr<CameraRecording>(const CameraOverlayOptions& options, QSize pictureSize,
                                                                 Failed failed)>;
    // Where the camera showed: the host-clock times of the first and the last screen picture it was drawn on.
    struct Shown {
        std::chrono::nanoseconds first;
        std::chrono::nanoseconds last;
    };

    // For screen pictures of `pictureSize`, from `camera`, the recording's, which runs on after the part; none runs
    // a camera of the part's own.
    CameraRecording(CameraOverlayOptions options, QSize pictureSize, Failed failed,
                    std::shared_ptr<RecordingCamera> camera = nullptr);
    // With another camera system and first-picture wait, for tests.
    CameraRecording(CameraOverlayOptions options, QSize pictureSize, Failed failed, std::shared_ptr<CameraSystem> cameras,
                    std::chrono::milliseconds firstPictureTimeout);
    virtual ~CameraRecording();
    CameraRecording(const CameraRecording&) = delete;
    CameraRecording& operator=(const CameraRecording&) = delete;

    static std::shared_ptr<CameraRecording> make(const CameraOverlayOptions& options, QSize pictureSize, Failed failed);

    QUuid id() const { return id_; }
    const CameraOverlayOptions& options() const { return options_; }

    // Starts the camera (empty id: the default one), unless it runs already, and returns once its first picture
    // is ready to draw. Fails
    // with the camera's sentences, "The camera did not provide any frames. Reconnect it and try again." when
    // none came in time, and with CancellationError when cancelled meanwhile.
    virtual QCoro::Task<> start(QString deviceID);
    // Draws the camera picture taken at or before `hostTime` over a screen picture of that time; nothing once
    // the camera failed or stopped. Called on the screen's drawing thread, one picture at a time.
    void draw(QImage& picture, std::chrono::nanoseconds hostTime);
    // Where the camera showed so far; none when it was drawn on no picture.
    std::optional<Shown> shown() const;
    // Takes no more pictures (a camera of its own stops); returns once none comes any more. Never fails; later
    // calls do nothing more.
    virtual QCoro::Task<> finish();
    // Takes no more pictures (a camera of its own stops) and ends a wait for its first picture. Never fails.
    virtual QCoro::Task<> cancel();

protected:
    void reportFailure(std::exception_ptr error) const;
    // Hands over a camera picture as the feed does, on any thread.
    void take(const QImage& picture, std::chrono::nanoseconds hostTime);

private:
    struct State;

    QUuid id_ = QUuid::createUuid();
    CameraOverlayOptions options_;
    Failed failed_;
    std::chrono::milliseconds firstPictureTimeout_;
    std::shared_ptr<State> state_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::shared_ptr<RecordingCamera> camera_;
    bool ownCamera_ = false;
};

} // namespace vesk
