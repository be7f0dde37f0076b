#pragma once

#include "library/CameraOverlayOptions.h"
#include "recording/capture/CameraClipWriter.h"

#include <QFuture>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace vesk {

class CameraFeed;
class CameraSystem;

// The camera clip of one recorded part: one camera feed writing into one clip writer, "Vesk-camera-<UUID>.mov"
// in the recording's work folder. Lives on the main thread; every failure of the camera or of the encoder
// reaches `failed` there, tagged with this recording's id, for as long as the recording exists.
class CameraRecording {
public:
    using Failed = std::function<void(const QUuid& id, std::exception_ptr error)>;
    using Maker = std::function<std::shared_ptr<CameraRecording>(const CameraOverlayOptions& options,
                                                                 const QString& directory, Failed failed)>;

    CameraRecording(CameraOverlayOptions options, const QString& directory, Failed failed);
    // With another camera system and the clip writer's timing, for tests.
    CameraRecording(CameraOverlayOptions options, const QString& directory, Failed failed,
                    std::shared_ptr<CameraSystem> cameras, CameraClipWriter::Timing timing);
    virtual ~CameraRecording();

    static std::shared_ptr<CameraRecording> make(const CameraOverlayOptions& options, const QString& directory,
                                                 Failed failed);

    QUuid id() const { return id_; }
    const QString& url() const { return url_; }
    const CameraOverlayOptions& options() const { return options_; }

    // Starts the camera (empty id: the default one) and returns once the clip holds its first picture.
    virtual QCoro::Task<> start(QString deviceID);
    // The host-clock time (nanoseconds) of the clip's first picture, once `start` has returned.
    std::optional<qint64> firstPicture() const { return firstPicture_; }
    // Stops the camera, then writes out the clip; returns the host-clock time (nanoseconds) of its first
    // picture, the clip's time zero. Later calls share the first call's result.
    virtual QCoro::Task<qint64> finish();
    // Stops the camera, lets a running finish end, and deletes the clip. Never fails.
    virtual QCoro::Task<> cancel();
    // Deletes the clip file; errors are ignored.
    void removeTemporaryFile();

protected:
    void reportFailure(std::exception_ptr error) const;

    std::optional<qint64> firstPicture_;

private:
    QUuid id_ = QUuid::createUuid();
    QString url_;
    CameraOverlayOptions options_;
    Failed failed_;
    std::shared_ptr<CameraSystem> cameras_;
    CameraClipWriter::Timing timing_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    // Made by the start.
    std::unique_ptr<CameraClipWriter> writer_;
    std::unique_ptr<CameraFeed> feed_;
    std::optional<QFuture<qint64>> finished_;
};

} // namespace vesk
