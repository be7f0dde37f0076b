/*
 * Keeps a single ring widget over the control that has the keyboard focus. A focus change first
 * scrolls the control into view; showFocusOf then reuses or creates the ring in that window, and
 * follow watches the control and its parents so that place can realign the ring when one of them
 * moves. The ring is a child of the window and dies with it, which turns the shared QPointer null.
 */
#include "ui/FocusIndicator.h"

#include "ui/FocusRing.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QScrollArea>

#include <algorithm>

namespace vesk {

namespace {

QPointer<FocusIndicator>& current()
{
    static QPointer<FocusIndicator> indicator;
    return indicator;
}

} // namespace

FocusIndicator::FocusIndicator(QWidget* window)
    : QWidget(window)
{
    setObjectName(QStringLiteral("focusIndicator"));
    // Clicks go through the ring to the control beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoChildEventsForParent);
    setFocusPolicy(Qt::NoFocus);
}

void FocusIndicator::install()
{
    static bool installed = false;
    if (installed) return;
    installed = true;
    QObject::connect(qApp, &QApplication::focusChanged, qApp, [](QWidget*, QWidget* now) {
        // Tab from a window with nothing focused goes to its first control, wherever its scroll areas stand. A
        // scroll area's own content (a zoomed canvas) stays where the user scrolled it: its area comes into view.
        if (now && !now->isWindow() && FocusRing::shown(now)) {
            // Going outwards, this is what the next scroll area has to reveal: the control itself,
            // or an inner area once that area's own content was the target.
            QWidget* shown = now;
            for (QWidget* parent = now->parentWidget(); parent && !parent->isWindow(); parent = parent->parentWidget()) {
                auto* area = qobject_cast<QScrollArea*>(parent);
                if (!area) continue;
                if (area->widget() == shown) shown = area;
                else area->ensureWidgetVisible(shown, 0, 0);
            }
        }
        showFocusOf(now);
    });
}

void FocusIndicator::showFocusOf(QWidget* now)
{
    QPointer<FocusIndicator>& indicator = current();
    // A window holding the focus itself, or a control with a ring of its own, needs none.
    if (!now || now->isWindow() || !FocusRing::shown(now) || FocusRing::drawsOwn(now)) {
        // The ring is only hidden and stays ready for the next control in this window.
        if (indicator) indicator->follow(nullptr);
        return;
    }
    // A ring can only cover widgets of its own window. Deleting it clears the QPointer, so the
    // next line creates a new one.
    if (indicator && indicator->parentWidget() != now->window()) delete indicator.data();
    if (!indicator) indicator = new FocusIndicator(now->window());
    indicator->follow(now);
}

void FocusIndicator::follow(QWidget* control)
{
    // Old filters go first, or earlier controls would still move the ring. Entries are null where
    // a widget has been destroyed.
    for (const auto& widget : std::as_const(watched_)) {
        if (widget) widget->removeEventFilter(this);
    }
    watched_.clear();
    control_ = control;
    if (!control) {
        hide();
        return;
    }
    for (QWidget* widget = control; widget && widget != parentWidget(); widget = widget->parentWidget()) {
        widget->installEventFilter(this);
        watched_.append(widget);
    }
    place();
}

void FocusIndicator::place()
{
    QWidget* window = parentWidget();
    if (!control_ || !control_->isVisible() || control_->window() != window) {
        hide();
        return;
    }
    // Cuts the control's rectangle by each parent's, in window coordinates: a control 200 high at
    // the top of a viewport 120 high gets a ring 120 high.
    QRect shown(control_->mapTo(window, QPoint(0, 0)), control_->size());
    for (QWidget* widget = control_->parentWidget(); widget && widget != window; widget = widget->parentWidget()) {
        shown &= QRect(widget->mapTo(window, QPoint(0, 0)), widget->size());
    }
    shown &= window->rect();
    if (shown.isEmpty()) {
        hide();
        return;
    }
    setGeometry(shown);
    raise();
    show();
    // The geometry may be the same as before while the control is another, so a repaint is asked
    // for explicitly.
    update();
}

bool FocusIndicator::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        place();
        break;
    case QEvent::ParentChange:
        // The chain of parents has changed, so the filters are installed afresh along the new one.
        follow(control_);
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void FocusIndicator::paintEvent(QPaintEvent*)
{
    if (!control_ || !FocusRing::shown(control_)) return;
    QPainter painter(this);
    // The radius is at most half the height: 5 for a strip 10 high, 6 from a height of 12 up.
    FocusRing::paint(&painter, control_, QRectF(rect()), std::min<qreal>(6, height() / 2.0));
}

} // namespace vesk
