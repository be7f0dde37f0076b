#pragma once

#include <QImage>
#include <QWidget>

namespace vesk {

// Shows the camera picture filling its area (the overflow cropped), mirrored when asked.
class CameraPreviewSurface : public QWidget {
    Q_OBJECT
public:
    explicit CameraPreviewSurface(QWidget* parent = nullptr);

    void setPicture(const QImage& picture);
    void setMirrored(bool mirrored);
    bool mirrored() const { return mirrored_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage picture_;
    bool mirrored_ = false;
};

} // namespace vesk
