#pragma once

#include "platform/camera/CameraDeviceChoice.h"
#include "recording/views/CameraPreviewView.h"

#include <QPointer>
#include <QWidget>

#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QSlider;

namespace vesk {

class AppModel;
class CameraPlacementPreview;
class Switch;

// The camera overlay section of the recording settings: whether screen recordings include the webcam, which
// camera, its corner, shape, size and mirroring, a drawing of its place, and the live preview. Edits go to
// the application model at once; the list of cameras is read each time the section comes on screen and on
// "Refresh cameras". Everything is disabled while a recording is prepared or under way.
class CameraSettings : public QWidget {
    Q_OBJECT
public:
    explicit CameraSettings(AppModel& model, QWidget* parent = nullptr);

    const std::vector<CameraDeviceChoice>& devices() const { return devices_; }
    // The preview sheet while it is open.
    CameraPreviewView* preview() const { return preview_; }

    static QString helpWithoutCameras();
    static QString helpWithCameras();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refreshDevices();
    void refresh();
    void openPreview();

    AppModel& model_;
    std::vector<CameraDeviceChoice> devices_;
    QPointer<CameraPreviewView> preview_;
    Switch* enabled_;
    // The rows shown only while the camera is on.
    QList<QWidget*> details_;
    QComboBox* camera_;
    QComboBox* position_;
    QComboBox* shape_;
    QSlider* size_;
    QLabel* sizeText_;
    Switch* mirrored_;
    CameraPlacementPreview* placement_;
    QPushButton* previewButton_;
    QLabel* help_;
};

} // namespace vesk
