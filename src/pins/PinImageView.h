#pragma once

#include "ui/WindowDrag.h"

#include <QImage>
#include <QPoint>
#include <QSize>
#include <QWidget>

#include <functional>
#include <optional>

class QMenu;

namespace vesk {

// Draws a pin image aspect-fit at the pin's opacity. Unlocked, a drag moves the pin's window (a tap moves
// nothing; from the bottom-right corner a drag resizes it, proportions kept), the wheel changes the opacity
// and a right click opens the pin menu; locked, it ignores the mouse.
class PinImageView : public QWidget {
    Q_OBJECT
public:
    explicit PinImageView(QWidget* parent = nullptr);

    // Redraws when the image object or the opacity changed.
    void setPin(const QImage& image, double opacity, bool locked);

    std::function<void(double)> opacityChanged;
    // The menu of a right click; the view deletes it after use.
    std::function<QMenu*()> contextMenu;
    // Paints a surface under the image, where windows are not see-through.
    bool opaque = false;

    // The opacity after a wheel turn of `delta` points (precise) or wheel steps.
    static double scrolled(double opacity, double delta, bool precise);
    // Where an image of that size is drawn: as large as fits, centred.
    static QRectF fitted(QSize image, const QRectF& bounds);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    QImage image_;
    double opacity_ = 1;
    bool locked_ = false;
    WindowDrag drag_;
    // Where a resize from the corner began, and the window's size then.
    std::optional<QPoint> resizeFrom_;
    QSize resizeStart_;
};

} // namespace vesk
