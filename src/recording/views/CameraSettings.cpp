#include "recording/views/CameraSettings.h"

#include "ui/FormSection.h"

#include <QVBoxLayout>

namespace vesk {

CameraSettings::CameraSettings(AppModel&, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("cameraSettings"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new FormSection(QStringLiteral("Camera overlay"), this));
}

} // namespace vesk
