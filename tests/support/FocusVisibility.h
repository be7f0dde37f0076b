#pragma once

#include <QStringList>

class QWidget;

namespace vesk::test {

// Walks a shown window with the Tab key, as a keyboard user does, and returns the controls on the way
// whose focus the user cannot see: where the control stands, the picture with the focus differs from the
// one without it in too few pixels by at least 3:1 (less than half the control's outline). Also names any
// control that keeps the Tab key to itself. Controls are named by their widget paths.
QStringList controlsWithoutVisibleFocus(QWidget* window);

} // namespace vesk::test
