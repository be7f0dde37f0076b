#pragma once

#include <QPointF>
#include <QWidget>

namespace vesk {

// A transparent part of a timeline that takes presses and drags (reported in its parent's coordinates, so a
// part that moves while dragged still reports steady positions) and, for assistive technology, shows a value
// and steps it up or down. Disabled, it takes neither; a drag cut short by disabling or hiding still ends.
class TimelineGestureArea : public QWidget {
    Q_OBJECT
public:
    explicit TimelineGestureArea(QWidget* parent);

    QString accessibleValue() const { return value_; }
    void setAccessibleValue(const QString& value);

    bool dragging() const { return dragging_; }

    // Steps the value as an assistive "increase" (+1) or "decrease" (-1) would; nothing while disabled.
    void step(int direction);

Q_SIGNALS:
    // The button went down at a point of the parent: the first change of the drag.
    void pressed(QPointF point);
    // The pointer moved with the button held; translation is measured from the press.
    void dragged(QPointF point, QPointF translation);
    void released();
    void stepped(int direction);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void endDrag();

    QString value_;
    bool dragging_ = false;
    QPointF pressedAt_;
};

} // namespace vesk
