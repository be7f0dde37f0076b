#include "pins/PinImageView.h"

#include "pins/PinPanel.h"
#include "ui/Theme.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace vesk {

namespace {

// The corner square that resizes instead of moving.
constexpr int resizeCorner = 16;

} // namespace

PinImageView::PinImageView(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void PinImageView::setPin(const QImage& image, double opacity, bool locked)
{
    const bool redraw = image_.isNull() || image.cacheKey() != image_.cacheKey() || opacity != opacity_;
    image_ = image;
    opacity_ = opacity;
    locked_ = locked;
    if (redraw) QWidget::update();
}

double PinImageView::scrolled(double opacity, double delta, bool precise)
{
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
        drag_ = Drag::resize;
    } else if (panel->windowHandle() && panel->windowHandle()->startSystemMove()) {
        return;
    } else {
        // No window manager to move it: follow the pointer ourselves.
        drag_ = Drag::move;
    }
    grab_ = event->globalPosition().toPoint();
    start_ = panel->geometry();
}

void PinImageView::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    if (locked_ || drag_ == Drag::none) return;
    const QPoint delta = event->globalPosition().toPoint() - grab_;
    QWidget* panel = window();
    if (drag_ == Drag::move) {
        panel->move(start_.topLeft() + delta);
        return;
    }
    // The proportions the panel was given stay, and so does the minimum size.
    auto* pin = qobject_cast<PinPanel*>(panel);
    const QSize aspect = pin && !pin->aspect().isEmpty() ? pin->aspect() : start_.size();
    const double ratio = double(aspect.width()) / aspect.height();
    const double width = std::max({double(start_.width() + delta.x()), PinPanel::minimum.width() * 1.0,
                                   PinPanel::minimum.height() * ratio});
    panel->resize(int(std::lround(width)), int(std::lround(width / ratio)));
}

void PinImageView::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    drag_ = Drag::none;
}

void PinImageView::wheelEvent(QWheelEvent* event)
{
    event->accept();
    if (locked_ || !opacityChanged) return;
    const bool precise = !event->pixelDelta().isNull();
    const double delta = precise ? event->pixelDelta().y() : event->angleDelta().y() / 120.0;
    opacityChanged(scrolled(opacity_, delta, precise));
}

} // namespace vesk
