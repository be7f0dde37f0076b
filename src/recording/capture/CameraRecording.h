#pragma once

#include "recording/capture/CameraOverlayOptions.h"

#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>

namespace vesk {

// The camera clip of one recorded part: "Vesk-camera-<UUID>.mov" in the recording's folder. Camera capture is
// not available in this build yet: every start reports that no camera is connected, so a recording with the
// camera overlay turned on fails with that sentence instead of recording without it. Lives on the main thread.
class CameraRecording {
public:
    // Tells the owner, on the main thread, that the camera or its clip failed during the part.
    using Failed = std::function<void(const QUuid& id, std::exception_ptr error)>;
    using Maker = std::function<std::shared_ptr<CameraRecording>(const CameraOverlayOptions& options,
                                                                 const QString& directory, Failed failed)>;

    CameraRecording(CameraOverlayOptions options, const QString& directory, Failed failed);
    virtual ~CameraRecording() = default;

    static std::shared_ptr<CameraRecording> make(const CameraOverlayOptions& options, const QString& directory,
                                                 Failed failed);

    QUuid id() const { return id_; }
    const QString& url() const { return url_; }
    const CameraOverlayOptions& options() const { return options_; }

    // Starts the camera with that unique id and returns once the clip holds its first frame.
    virtual QCoro::Task<> start(QString deviceID);
    // Stops the camera, finishes the clip and returns the host-clock time (nanoseconds) of its first frame.
    virtual QCoro::Task<qint64> finish();
    // Stops the camera and abandons the clip; never fails.
    virtual QCoro::Task<> cancel();
    // Deletes the clip file; errors are ignored.
    void removeTemporaryFile();

    static QString notConnectedSentence();

protected:
    void reportFailure(std::exception_ptr error) const;

private:
    QUuid id_ = QUuid::createUuid();
    QString url_;
    CameraOverlayOptions options_;
    Failed failed_;
};

} // namespace vesk
