/*
 * Finds the controls that Tab can reach and orders them by where they lie, not by when they were
 * created. stops() handles the parts in the order given, gathering each one's controls and sorting
 * them into lines. moveFocus() builds that list anew on each call, so controls shown, hidden or
 * moved since are accounted for.
 */
#include "ui/ReadingOrder.h"

#include <QApplication>
#include <QWidget>

#include <algorithm>

namespace vesk::ReadingOrder {

namespace {

// A widget with a focus proxy passes its focus on, so it is not counted itself. Visibility is
// asked relative to the window, which need not be on screen yet.
bool isStop(const QWidget* widget)
{
    return (widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy() && widget->isEnabled()
        && widget->isVisibleTo(widget->window());
}

// Collects the stops under a widget, leaving out what lies inside a stop.
void collect(QWidget* widget, QList<QWidget*>& found)
{
    for (QObject* child : widget->children()) {
        auto* control = qobject_cast<QWidget*>(child);
        if (!control || control->isWindow() || !control->isVisibleTo(control->window())) continue;
        if (isStop(control)) found.append(control);
        else collect(control, found);
    }
}

// One part's stops, sorted into lines (a control whose middle lies above the bottom of the line so far
// joins it), each line from left to right.
QList<QWidget*> inReadingOrder(QWidget* part)
{
    QList<QWidget*> found;
    if (isStop(part)) return {part};
    collect(part, found);
    const QWidget* window = part->window();
    // Controls may have different parents, so their positions compare only in window coordinates.
    const auto frame = [window](const QWidget* control) { return QRect(control->mapTo(window, QPoint()), control->size()); };
    // The grouping below relies on this order by top edge.
    std::stable_sort(found.begin(), found.end(), [&](const QWidget* a, const QWidget* b) { return frame(a).top() < frame(b).top(); });
    qsizetype lineStart = 0;
    int lineBottom = 0;
    for (qsizetype index = 0; index < found.size(); ++index) {
        const QRect rect = frame(found[index]);
        // Say a line's first control spans 10 to 29. One spanning 14 to 33 has its middle at 23,
        // so it joins and moves the line's bottom to 33; one spanning 40 to 59, middle 49, closes
        // the line and starts the next.
        if (index > lineStart && rect.center().y() > lineBottom) {
            std::stable_sort(found.begin() + lineStart, found.begin() + index,
                             [&](const QWidget* a, const QWidget* b) { return frame(a).left() < frame(b).left(); });
            lineStart = index;
        }
        lineBottom = index == lineStart ? rect.bottom() : std::max(lineBottom, rect.bottom());
    }
    // The loop sorts a line only when the next one begins, so the last is still to do.
    std::stable_sort(found.begin() + lineStart, found.end(),
                     [&](const QWidget* a, const QWidget* b) { return frame(a).left() < frame(b).left(); });
    return found;
}

} // namespace

QList<QWidget*> stops(const QList<QWidget*>& parts)
{
    QList<QWidget*> all;
    for (QWidget* part : parts) {
        if (part && part->isVisibleTo(part->window())) all.append(inReadingOrder(part));
    }
    return all;
}

bool moveFocus(const QList<QWidget*>& parts, bool next)
{
    const QList<QWidget*> all = stops(parts);
    if (all.isEmpty()) return false;
    QWidget* focus = QApplication::focusWidget();
    qsizetype at = -1;
    for (qsizetype index = 0; index < all.size() && focus; ++index) {
        // The focus may sit in a child of a stop, such as an inner editor; the stop around it
        // counts as the current one.
        if (all[index] == focus || all[index]->isAncestorOf(focus)) at = index;
    }
    const qsizetype count = all.size();
    // With no current stop, forward starts at the first and backward at the last. Adding count - 1
    // steps back without going negative: of 5 stops, 0 leads to (0 + 4) % 5 = 4.
    const qsizetype target = at < 0 ? (next ? 0 : count - 1) : (at + (next ? 1 : count - 1)) % count;
    all[target]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

} // namespace vesk::ReadingOrder
