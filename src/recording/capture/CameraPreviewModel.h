#pragma once

#include "platform/SerialQueue.h"

#include <QImage>
#include <QMutex>
#include <QObject>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace vesk {

class AppModel;
class CameraFeed;
class CameraSystem;

// The live camera picture of the settings' preview: starts and stops one camera feed and holds the camera
// through the application model's `cameraPreviewID`, so only one preview shows the camera and no recording
// starts meanwhile. Nothing is recorded; only the latest picture is kept, for the view to paint. Main thread.
class CameraPreviewModel : public QObject {
    Q_OBJECT
public:
    explicit CameraPreviewModel(AppModel& model, QObject* parent = nullptr);
    CameraPreviewModel(AppModel& model, std::shared_ptr<CameraSystem> cameras, QObject* parent = nullptr);
    ~CameraPreviewModel() override;

    const QUuid& id() const { return id_; }
    bool running() const { return running_; }
    const QString& message() const { return message_; }
    // The latest picture while running.
    QImage picture() const;

    // Claims the camera and starts it (empty id: the default camera), or says why not in `message`.
    QCoro::Task<> start(QString deviceID);
    // Stops the camera and gives the claim back when this preview holds it. Safe to run more than once.
    QCoro::Task<> stop();
    // The preview goes away: a start still under way stops the camera once it returns, and `stop` runs.
    QCoro::Task<> close();

    // What the recorder says while a preview holds the camera; none when none does.
    static std::optional<QString> recordingRefusal(const AppModel& model);

    static QString startingMessage();
    static QString liveMessage();
    static QString otherPreviewMessage();

Q_SIGNALS:
    void changed();
    void pictureChanged();

private:
    CameraFeed& feed();
    void setRunning(bool running);
    void setMessage(const QString& message);
    void failed(std::exception_ptr error);

    AppModel& model_;
    std::shared_ptr<CameraSystem> cameras_;
    QUuid id_ = QUuid::createUuid();
    bool running_ = false;
    QString message_ = startingMessage();
    bool closed_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    // Pictures arrive on the frame queue; the latest is kept and the view told once per turn of the loop.
    mutable QMutex pictureLock_;
    QImage picture_;
    bool picturePending_ = false;
    std::unique_ptr<SerialQueue> frames_;
    std::unique_ptr<CameraFeed> feed_;
};

} // namespace vesk
