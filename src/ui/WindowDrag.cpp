/*
 * Turns press, move and release events into a window drag, keeping either the press point or the
 * grab offset between calls.
 */
#include "ui/WindowDrag.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

#include <utility>

namespace vesk {

WindowDrag::WindowDrag(QWidget* widget)
    : widget_(widget)
{
}

void WindowDrag::press(const QMouseEvent& event)
{
    pressedAt_ = event.globalPosition().toPoint();
    grabbed_.reset();
}

void WindowDrag::move(const QMouseEvent& event)
{
    QWidget* window = widget_->window();
    const QPoint pointer = event.globalPosition().toPoint();
    if (grabbed_) return window->move(pointer - *grabbed_);
    if (!pressedAt_ || !(event.buttons() & Qt::LeftButton)) return;
    if ((pointer - *pressedAt_).manhattanLength() < QApplication::startDragDistance()) return;
    // Taking the press point out stops later moves from asking for a system move again. Pressed at
    // (110, 60) with the window at (100, 50), the offset is (10, 10).
    const QPoint grabbed = *std::exchange(pressedAt_, std::nullopt) - window->pos();
    if (window->windowHandle() && window->windowHandle()->startSystemMove()) return;
    grabbed_ = grabbed;
    window->move(pointer - grabbed);
}

void WindowDrag::release()
{
    pressedAt_.reset();
    grabbed_.reset();
}

} // namespace vesk
