#pragma once

#include <QList>

class QWidget;

namespace vesk::ReadingOrder {

// The controls the Tab key stops at inside the given parts of one window, part by part, each part's in
// reading order: line by line from the top, left to right along a line. A control inside another stop (the
// canvas's text box, a field's inner editor) is no stop of its own.
QList<QWidget*> stops(const QList<QWidget*>& parts);
// Moves the focus to the next (or previous) stop after the one holding the focus, round from the last to
// the first; true when there was a stop to move to.
bool moveFocus(const QList<QWidget*>& parts, bool next);

} // namespace vesk::ReadingOrder
