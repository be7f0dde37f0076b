#pragma once

#include <QDialog>

#include <memory>

class QLabel;
class QStackedWidget;

namespace vesk {

class AppModel;
class CameraPreviewModel;
class CameraPreviewSurface;
class CameraSystem;

// The camera preview sheet: the live picture of one camera for checking framing and mirroring, with a status
// line. Each presentation is a new sheet with its own preview model; it starts the camera when shown and
// stops it, giving the claim back, when it closes (Done or Escape), then deletes itself.
class CameraPreviewView : public QDialog {
    Q_OBJECT
public:
    CameraPreviewView(AppModel& model, const QString& deviceID, bool mirrored, QWidget* parent = nullptr);
    CameraPreviewView(AppModel& model, const QString& deviceID, bool mirrored, std::shared_ptr<CameraSystem> cameras,
                      QWidget* parent = nullptr);

    CameraPreviewModel& model() const { return *model_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();

    QString deviceID_;
    bool mirrored_;
    bool started_ = false;
    CameraPreviewModel* model_;
    QStackedWidget* picture_;
    CameraPreviewSurface* surface_;
    QLabel* status_;
};

} // namespace vesk
