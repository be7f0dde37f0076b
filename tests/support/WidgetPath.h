#pragma once

#include <QString>

class QWidget;

namespace vesk::test {

// A widget's path from its window down, one segment per level: its object name, or its class and its
// index among the siblings of that class ("QLabel#1"). The widget-tree dump prints and finds widgets by it.
QString widgetPath(const QWidget* widget, const QWidget* window);
// The widget in the window at that path, or null.
QWidget* widgetAt(QWidget* window, const QString& path);

} // namespace vesk::test
