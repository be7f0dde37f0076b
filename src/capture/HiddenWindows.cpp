#include "capture/HiddenWindows.h"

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

bool normalLevel(const QWidget* window)
{
    const Qt::WindowType type = window->windowType();
    if (type != Qt::Window && type != Qt::Dialog) return false;
    return !(window->windowFlags() & (Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint));
}

} // namespace

void HiddenWindows::hide(Level level)
{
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
    for (const QPointer<QWidget>& window : windows) {
        if (!window) continue;
        const bool quiet = window->testAttribute(Qt::WA_ShowWithoutActivating);
        window->setAttribute(Qt::WA_ShowWithoutActivating);
        window->show();
        window->setAttribute(Qt::WA_ShowWithoutActivating, quiet);
    }
}

QList<QPointer<QWidget>> HiddenWindows::release()
{
    return std::exchange(windows_, {});
}

} // namespace vesk
