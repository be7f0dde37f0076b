#pragma once

#include <Qt>

class QFrame;
class QWidget;

namespace vesk::Divider {

// A hairline in the window's quiet line colour: a horizontal one between rows, a vertical one between
// items. The caller gives it its length and the room around it.
QFrame* make(Qt::Orientation orientation, QWidget* parent = nullptr);

} // namespace vesk::Divider
