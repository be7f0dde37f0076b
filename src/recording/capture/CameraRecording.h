#pragma once

#include "platform/camera/CameraFeed.h"
#include "recording/capture/CameraClipWriter.h"
#include "recording/capture/CameraOverlayOptions.h"

#include <QFuture>
#include <QUuid>

#include <memory>

namespace vesk {

class CameraSystem;

// The camera clip of one recorded part: one camera feed writing into one clip writer, "Vesk-camera-<UUID>.mov"
// in the recording's work folder. Lives on the main thread; every failure of the camera or the encoder
// reaches `failed` there, tagged with this recording's id.
class CameraRecording {
public:
    using FailureHandler = std::function<void(const QUuid& id, std::exception_ptr error)>;

    CameraRecording(const CameraOverlayOptions& options, const QString& directory, FailureHandler failed);
    CameraRecording(const CameraOverlayOptions& options, const QString& directory, FailureHandler failed,
                    std::shared_ptr<CameraSystem> cameras, CameraClipWriter::Timing timing);
    ~CameraRecording();

    const QUuid& id() const { return id_; }
    const QString& url() const { return writer_->url(); }
    const CameraOverlayOptions& options() const { return options_; }

    // Starts the camera (empty id: the default one) and returns once its first picture is written.
    QCoro::Task<> start(QString deviceID);
    // Stops the camera, then writes out the clip; returns the host-clock time of its first picture, which is
    // the clip's time zero. Later calls share the first call's result.
    QCoro::Task<media::Time> finish();
    // Stops the camera, lets a running finish end, and deletes the clip. Never fails.
    QCoro::Task<> cancel();
    // Deletes the clip file; errors are ignored.
    void removeTemporaryFile();

private:
    QUuid id_ = QUuid::createUuid();
    CameraOverlayOptions options_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::unique_ptr<CameraClipWriter> writer_;
    std::unique_ptr<CameraFeed> feed_;
    std::optional<QFuture<media::Time>> finished_;
};

} // namespace vesk
