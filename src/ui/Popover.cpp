#include "ui/Popover.h"

#include "ui/Theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QScreen>

#include <algorithm>

namespace vesk {

namespace {
constexpr int popoverGap = 6;
}

Popover::Popover(QWidget* parent)
    : QFrame(parent, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint)
{
    setAttribute(Qt::WA_NoMouseReplay);
    setAttribute(Qt::WA_TranslucentBackground);
    setContentsMargins(12, 12, 12, 12);
}

void Popover::toggle(QWidget* anchor)
{
    if (isVisible()) {
        close();
        return;
    }
    showBelow(anchor);
}

void Popover::showBelow(QWidget* anchor)
{
    adjustSize();
    QRect frame(anchor->mapToGlobal(QPoint(0, anchor->height() + popoverGap)), size());
    if (const QScreen* screen = anchor->screen()) {
        const QRect room = screen->availableGeometry();
        // Flip above the anchor when there is no room below, then keep the panel on the screen.
        if (frame.bottom() > room.bottom()) frame.moveBottom(anchor->mapToGlobal(QPoint(0, -popoverGap)).y());
        frame.moveLeft(std::clamp(frame.left(), room.left(), std::max(room.left(), room.right() - frame.width())));
        frame.moveTop(std::clamp(frame.top(), room.top(), std::max(room.top(), room.bottom() - frame.height())));
    }
    move(frame.topLeft());
    show();
    activateWindow();
}

void Popover::hideEvent(QHideEvent* event)
{
    QFrame::hideEvent(event);
    Q_EMIT closed();
}

void Popover::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = Theme::schemeOf(parentWidget() ? parentWidget() : this);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    painter.fillPath(shape, Theme::surface(scheme));
    painter.strokePath(shape, QPen(Theme::border(scheme), 1));
}

} // namespace vesk
