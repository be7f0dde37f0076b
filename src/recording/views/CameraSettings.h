#pragma once

#include <QWidget>

namespace vesk {

class AppModel;

// The camera overlay section of the recording settings. For now only its titled section; the camera
// choice, placement and preview come with camera capture.
class CameraSettings : public QWidget {
    Q_OBJECT
public:
    explicit CameraSettings(AppModel& model, QWidget* parent = nullptr);
};

} // namespace vesk
