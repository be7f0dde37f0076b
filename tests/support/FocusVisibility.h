#pragma once

#include <QStringList>

class QWidget;

namespace vesk::test {

// Walks a shown window with the Tab key, as a keyboard user does, and returns the controls on the way
// whose pixels do not change when the focus arrives on them (focus the user cannot see), and any control
// that keeps the Tab key to itself. Named by their widget paths.
QStringList controlsWithoutVisibleFocus(QWidget* window);

} // namespace vesk::test
