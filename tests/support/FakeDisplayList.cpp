/*
 * Serves a monitor list held in memory. setMonitors stores the new list before it emits changed,
 * so a listener that asks again at once gets the new monitors, or the PlatformError while failure
 * is set.
 */
#include "support/FakeDisplayList.h"

#include "platform/PlatformError.h"

#include <QGuiApplication>
#include <QScreen>

namespace vesk::test {

QList<ScreenMonitor> FakeDisplayList::monitors()
{
    if (failure) throw PlatformError(*failure);
    return monitors_;
}

void FakeDisplayList::setMonitors(QList<ScreenMonitor> monitors)
{
    monitors_ = std::move(monitors);
    Q_EMIT changed();
}

QList<ScreenMonitor> FakeDisplayList::fromQtScreens()
{
    QList<ScreenMonitor> monitors;
    quint32 id = 1;
    for (const QScreen* screen : QGuiApplication::screens()) {
        monitors.append(ScreenMonitor{id++, screen->name(), screen->geometry(), screen == QGuiApplication::primaryScreen()});
    }
    return monitors;
}

} // namespace vesk::test
