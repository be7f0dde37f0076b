#include "support/FocusVisibility.h"

#include "support/WidgetPath.h"

#include <QApplication>
#include <QHash>
#include <QImage>
#include <QTest>
#include <QWidget>

namespace vesk::test {

QStringList controlsWithoutVisibleFocus(QWidget* window)
{
    QApplication::setActiveWindow(window);
    if (!QTest::qWaitForWindowActive(window)) return {QStringLiteral("(the window never became active)")};
    if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
    QCoreApplication::processEvents();
    QHash<QWidget*, QImage> unfocused;
    for (QWidget* control : window->findChildren<QWidget*>()) {
        if (control->isVisible() && (control->focusPolicy() & Qt::TabFocus)) unfocused.insert(control, control->grab().toImage());
    }
    QStringList unseen;
    QList<QWidget*> visited;
    for (int step = 0; step < 200; ++step) {
        QWidget* before = QApplication::focusWidget();
        QTest::keyClick(before ? before : window, Qt::Key_Tab);
        QCoreApplication::processEvents();
        QWidget* control = QApplication::focusWidget();
        if (!control || visited.contains(control)) break;
        if (control == before) {
            unseen.append(widgetPath(control, window) + QStringLiteral(" keeps the Tab key"));
            break;
        }
        visited.append(control);
        const auto found = unfocused.constFind(control);
        if (found != unfocused.constEnd() && control->grab().toImage() == *found) unseen.append(widgetPath(control, window));
    }
    return unseen;
}

} // namespace vesk::test
