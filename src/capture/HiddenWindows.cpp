#include "capture/HiddenWindows.h"

#include "ui/PopupWait.h"

#include <QApplication>

#include <utility>

namespace vesk {

namespace {

// The status icon's window lives inside another program's tray: hidden, the tray drops it and shows it
// again squeezed to a sliver, so captures leave it where it is.
bool inTray(const QWidget* window)
{
    return window->inherits("QSystemTrayIconSys");
}

// Windows a capture brings back once the open menus have closed; a capture that hides windows meanwhile takes
// them as its own.
QList<QPointer<QWidget>>& awaitingMenus()
{
    static QList<QPointer<QWidget>> windows;
    return windows;
}

bool normalLevel(const QWidget* window)
{
    const Qt::WindowType type = window->windowType();
    if (type != Qt::Window && type != Qt::Dialog) return false;
    return !(window->windowFlags() & (Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint));
}

} // namespace

void HiddenWindows::hide(Level level)
{
    adoptAwaiting();
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible() || inTray(window) || (level == Level::normal && !normalLevel(window))) continue;
        if (!windows_.contains(window)) windows_.append(window);
    }
    for (const QPointer<QWidget>& window : windows_) {
        if (window) window->hide();
    }
}

void HiddenWindows::hideOver(const QRectF& region)
{
    adoptAwaiting();
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible() || inTray(window) || !QRectF(window->frameGeometry()).intersects(region)) continue;
        if (!windows_.contains(window)) windows_.append(window);
        window->hide();
    }
}

void HiddenWindows::adopt(QWidget* window)
{
    if (window && !windows_.contains(window)) windows_.append(window);
}

void HiddenWindows::restore()
{
    const QList<QPointer<QWidget>> windows = std::exchange(windows_, {});
    awaitingMenus().append(windows);
    // Shown now, they would close the status menu the user may be choosing from during the capture.
    PopupWait::then(qApp, [windows] {
        for (const QPointer<QWidget>& window : windows) {
            if (!window || !awaitingMenus().removeOne(window)) continue;
            const bool quiet = window->testAttribute(Qt::WA_ShowWithoutActivating);
            window->setAttribute(Qt::WA_ShowWithoutActivating);
            window->show();
            window->setAttribute(Qt::WA_ShowWithoutActivating, quiet);
        }
    });
}

void HiddenWindows::adoptAwaiting()
{
    for (const QPointer<QWidget>& window : std::exchange(awaitingMenus(), {})) {
        if (window && !windows_.contains(window)) windows_.append(window);
    }
}

QList<QPointer<QWidget>> HiddenWindows::release()
{
    return std::exchange(windows_, {});
}

} // namespace vesk
