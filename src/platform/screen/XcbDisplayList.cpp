/*
 * Lists the monitors of an X screen and signals when that list may have changed. The two halves
 * use separate sources: monitors() asks the X server afresh on each call, while changed() is
 * driven by Qt's screen objects. No layout is kept here, so a listener calls monitors() again to
 * learn what is different.
 */
#include "platform/screen/XcbDisplayList.h"

#include "platform/PlatformError.h"
#include "platform/screen/XcbConnection.h"

#include <QGuiApplication>
#include <QScreen>

#include <xcb/randr.h>

namespace vesk {

XcbDisplayList::XcbDisplayList(std::shared_ptr<XcbConnection> connection)
    : connection_(std::move(connection))
{
    // Without a QGuiApplication there are no change notices, but monitors() still works, since it
    // needs only the connection.
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app) return;
    connect(app, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
        // A screen that arrives later needs its own geometry watch; the loop below covers only
        // those present now.
        watch(screen);
        Q_EMIT changed();
    });
    connect(app, &QGuiApplication::screenRemoved, this, &DisplayList::changed);
    connect(app, &QGuiApplication::primaryScreenChanged, this, &DisplayList::changed);
    for (QScreen* screen : QGuiApplication::screens()) watch(screen);
}

void XcbDisplayList::watch(QScreen* screen)
{
    connect(screen, &QScreen::geometryChanged, this, &DisplayList::changed);
}

QList<ScreenMonitor> XcbDisplayList::monitors()
{
    if (!connection_) connection_ = XcbConnection::shared();
    XcbConnection& x = *connection_;
    if (!x.hasRandr()) {
        // Without RandR 1.5 the root window is the one display.
        const xcb_screen_t* screen = x.screen();
        return {ScreenMonitor{x.atom("default"), QStringLiteral("default"),
                              QRect(0, 0, screen->width_in_pixels, screen->height_in_pixels), true}};
    }
    xcb_generic_error_t* error = nullptr;
    // The 1 asks for active monitors only. The reply owns the records the iterator walks, so it
    // has to outlive the loop.
    XcbReply<xcb_randr_get_monitors_reply_t> reply(
        xcb_randr_get_monitors_reply(x.get(), xcb_randr_get_monitors(x.get(), x.root(), 1), &error));
    x.check(reply.get(), error, "list the displays");
    QList<ScreenMonitor> monitors;
    for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem; xcb_randr_monitor_info_next(&it)) {
        const xcb_randr_monitor_info_t* info = it.data;
        monitors.append(ScreenMonitor{info->name, x.atomName(info->name),
                                      QRect(info->x, info->y, info->width, info->height), info->primary != 0});
    }
    // The primary monitor leads, as in Qt's screen list.
    std::stable_partition(monitors.begin(), monitors.end(), [](const ScreenMonitor& m) { return m.primary; });
    return monitors;
}

} // namespace vesk
