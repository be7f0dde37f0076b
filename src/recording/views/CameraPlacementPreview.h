#pragma once

#include "library/CameraOverlayOptions.h"

#include <QWidget>

namespace vesk {

// A small drawing of where the camera tile sits on the video: a screen shape with two lines of content and
// the camera tile placed by the options' own square, 120 points high and at most 216 wide, centred.
class CameraPlacementPreview : public QWidget {
    Q_OBJECT
public:
    explicit CameraPlacementPreview(QWidget* parent = nullptr);

    void setOptions(const CameraOverlayOptions& options);
    const CameraOverlayOptions& options() const { return options_; }

    // The drawing box within the widget, and the tile within the widget.
    QRectF screenBox() const;
    QRectF tileRect() const;

    // The size in whole percent as the settings show it: the effective size, truncated.
    static int sizePercent(double size);
    static QString positionLabel(CameraPosition position);
    static QString shapeLabel(CameraShape shape);
    // "Camera appears at bottom right, 26 percent of the shorter video edge".
    static QString accessibleText(const CameraOverlayOptions& options);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CameraOverlayOptions options_;
};

} // namespace vesk
