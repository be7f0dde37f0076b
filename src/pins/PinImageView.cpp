/*
 * Paints a pin's picture scaled into the widget and turns mouse input into window moves, resizes,
 * opacity requests and a context menu. setPin supplies the picture, opacity and lock that painting
 * and the mouse handlers read. A left press picks the gesture: near the bottom-right corner it
 * fills resizeFrom_, elsewhere it starts drag_, and mouse moves follow that choice until the
 * release ends it. A wheel turn only reports the wanted opacity; the view's own value changes with
 * the next setPin.
 */
#include "pins/PinImageView.h"

#include "pins/PinPanel.h"
#include "ui/Theme.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace vesk {

namespace {

// The corner square that resizes instead of moving.
constexpr int resizeCorner = 16;

} // namespace

PinImageView::PinImageView(QWidget* parent)
    : QWidget(parent)
    , drag_(this)
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void PinImageView::setPin(const QImage& image, double opacity, bool locked)
{
    // Copies that share pixel data have the same cache key, so handing in the same picture again
    // costs no repaint. A changed lock needs none because nothing drawn depends on it.
    const bool redraw = image_.isNull() || image.cacheKey() != image_.cacheKey() || opacity != opacity_;
    image_ = image;
    opacity_ = opacity;
    locked_ = locked;
    if (redraw) QWidget::update();
}

double PinImageView::scrolled(double opacity, double delta, bool precise)
{
    // One wheel step adds 1/20, so 0.5 becomes 0.55; 30 precise points add 0.1. The result stays
    // within 0.15 and 1.
    return std::min(std::max(opacity + delta / (precise ? 300.0 : 20.0), 0.15), 1.0);
}

QRectF PinImageView::fitted(QSize image, const QRectF& bounds)
{
    if (image.isEmpty()) return {};
    const double s = std::min(bounds.width() / image.width(), bounds.height() / image.height());
    const QSizeF size(image.width() * s, image.height() * s);
    return QRectF(bounds.center() - QPointF(size.width() / 2, size.height() / 2), size);
}

void PinImageView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (opaque) painter.fillRect(rect(), Theme::surface(Theme::schemeOf(this)));
    if (image_.isNull()) return;
    painter.save();
    painter.setOpacity(opacity_);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(fitted(image_.size(), QRectF(rect())), image_);
    painter.restore();
}

void PinImageView::mousePressEvent(QMouseEvent* event)
{
    // Accepted even when locked, so the press does not travel on to the parent widget.
    event->accept();
    if (locked_) return;
    if (event->button() == Qt::RightButton) {
        if (!contextMenu) return;
        QMenu* menu = contextMenu();
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(event->globalPosition().toPoint());
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    QWidget* panel = window();
    panel->activateWindow();
    const QPoint local = event->position().toPoint();
    if (local.x() >= width() - resizeCorner && local.y() >= height() - resizeCorner) {
        resizeFrom_ = event->globalPosition().toPoint();
        resizeStart_ = panel->size();
    } else {
        drag_.press(*event);
    }
}

void PinImageView::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    if (locked_) return;
    if (!resizeFrom_) return drag_.move(*event);
    // The proportions the panel was given stay, and so does the minimum size.
    const QPoint delta = event->globalPosition().toPoint() - *resizeFrom_;
    QWidget* panel = window();
    auto* pin = qobject_cast<PinPanel*>(panel);
    const QSize aspect = pin && !pin->aspect().isEmpty() ? pin->aspect() : resizeStart_;
    const double ratio = double(aspect.width()) / aspect.height();
    // The height follows from the width, so only horizontal travel counts. At a ratio of 3 the
    // minimum height of 80 demands a width of 240, which outranks the minimum width of 120.
    const double width = std::max({double(resizeStart_.width() + delta.x()), PinPanel::minimum.width() * 1.0,
                                   PinPanel::minimum.height() * ratio});
    panel->resize(int(std::lround(width)), int(std::lround(width / ratio)));
}

void PinImageView::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    resizeFrom_.reset();
    drag_.release();
}

void PinImageView::wheelEvent(QWheelEvent* event)
{
    event->accept();
    if (locked_ || !opacityChanged) return;
    const bool precise = !event->pixelDelta().isNull();
    // Angle deltas count 120 for a usual wheel step.
    const double delta = precise ? event->pixelDelta().y() : event->angleDelta().y() / 120.0;
    opacityChanged(scrolled(opacity_, delta, precise));
}

} // namespace vesk
