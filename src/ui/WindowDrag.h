#pragma once

#include <QPoint>

#include <optional>

class QMouseEvent;
class QWidget;

namespace vesk {

// Moves a frameless window by a drag on its background. Nothing moves on the press: a tap (a touchpad's quick
// press and release) is no drag, and a move the window manager started on it would go on with no button
// held. Once the pointer has gone past the drag distance with the left button held, the window manager moves
// the window; without one, the window follows the pointer until the release.
class WindowDrag {
public:
    // The window of `widget` is the one that moves.
    explicit WindowDrag(QWidget* widget);

    // A left-button press on the background.
    void press(const QMouseEvent& event);
    // Follows a pointer move.
    void move(const QMouseEvent& event);
    void release();

private:
    QWidget* widget_;
    std::optional<QPoint> pressedAt_;
    // Where the pointer holds the window, while it follows the pointer itself.
    std::optional<QPoint> grabbed_;
};

} // namespace vesk
