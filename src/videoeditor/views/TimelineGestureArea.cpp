/*
 * Turns a left-button press, its moves and its end into pressed, dragged and released signals,
 * with dragging_ as the guard that pairs each press with one release. Release, disabling and
 * hiding all go through endDrag(). An accessible slider interface, installed once through a
 * factory, reads the stored text and sends increase and decrease to step().
 */
#include "videoeditor/views/TimelineGestureArea.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMouseEvent>

namespace vesk {

namespace {

// Reads as an adjustable slider: its value is the area's text, increase and decrease step it.
class TimelineGestureAccessible : public QAccessibleWidget {
public:
    explicit TimelineGestureAccessible(TimelineGestureArea* area)
        : QAccessibleWidget(area, QAccessible::Slider)
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value) return area()->accessibleValue();
        return QAccessibleWidget::text(kind);
    }

    QStringList actionNames() const override { return {increaseAction(), decreaseAction()}; }

    void doAction(const QString& name) override
    {
        if (name == increaseAction()) area()->step(1);
        else if (name == decreaseAction()) area()->step(-1);
    }

    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    // The cast holds because the constructor accepts only a TimelineGestureArea.
    TimelineGestureArea* area() const { return static_cast<TimelineGestureArea*>(widget()); }
};

// Qt offers objects of other classes to this factory too; a null result lets it go on to other
// factories.
QAccessibleInterface* timelineGestureAccessible(const QString&, QObject* object)
{
    if (auto* area = qobject_cast<TimelineGestureArea*>(object)) return new TimelineGestureAccessible(area);
    return nullptr;
}

} // namespace

TimelineGestureArea::TimelineGestureArea(QWidget* parent)
    : QWidget(parent)
{
    // A static local is initialised once, so the factory is installed a single time however many
    // areas are made.
    static const bool installed = [] {
        QAccessible::installFactory(timelineGestureAccessible);
        return true;
    }();
    Q_UNUSED(installed);
    setFocusPolicy(Qt::NoFocus);
}

void TimelineGestureArea::setAccessibleValue(const QString& value)
{
    if (value_ == value) return;
    value_ = value;
    QAccessibleValueChangeEvent event(this, value);
    QAccessible::updateAccessibility(&event);
}

void TimelineGestureArea::step(int direction)
{
    if (!isEnabled() || direction == 0) return;
    // Only the sign counts: step(5) emits 1.
    Q_EMIT stepped(direction > 0 ? 1 : -1);
}

void TimelineGestureArea::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || dragging_) {
        event->ignore();
        return;
    }
    dragging_ = true;
    // Kept in global coordinates, because the area itself may move during the drag and would shift
    // local ones.
    pressedAt_ = event->globalPosition();
    Q_EMIT pressed(mapToParent(event->position()));
}

void TimelineGestureArea::mouseMoveEvent(QMouseEvent* event)
{
    if (!dragging_) return;
    Q_EMIT dragged(mapToParent(event->position()), event->globalPosition() - pressedAt_);
}

void TimelineGestureArea::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return;
    endDrag();
}

void TimelineGestureArea::changeEvent(QEvent* event)
{
    // A disabled widget gets no mouse release from Qt, so the drag has to end here.
    if (event->type() == QEvent::EnabledChange && !isEnabled()) endDrag();
    QWidget::changeEvent(event);
}

void TimelineGestureArea::hideEvent(QHideEvent* event)
{
    endDrag();
    QWidget::hideEvent(event);
}

void TimelineGestureArea::endDrag()
{
    if (!dragging_) return;
    // Cleared before the signal, so a slot that hides or disables the area cannot cause a second
    // released().
    dragging_ = false;
    Q_EMIT released();
}

} // namespace vesk
