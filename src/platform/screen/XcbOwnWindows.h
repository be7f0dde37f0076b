#pragma once

#include <QHash>
#include <QList>
#include <QSet>

#include <optional>

#include <xcb/xcb.h>

namespace vesk {

class XcbConnection;

// Which windows at the top of the stacking order (children of the root) show a window of this process, kept
// current from the server's structure events on the root. Events arrive in order with replies, so after a
// reply has been read, update() brings the account to the screen as it stood when the server made that reply:
// a picture built from a window list learns of a window of ours in the same frame in which it is mapped,
// whether it stands alone or inside a window manager's frame. It takes every event of its connection, so the
// connection must be one of its own, used on one thread.
class XcbOwnWindows {
public:
    // The window ids one client makes: the server hands each connection a range of its own.
    struct Ids {
        quint32 base = 0;
        quint32 mask = 0;
        bool contains(quint32 window) const { return window != 0 && (window & ~mask) == base; }
        static Ids of(xcb_connection_t* connection);
    };
    // The ids of the windows this process shows through Qt; none when Qt does not run on X.
    static std::optional<Ids> application();

    // Starts watching, then looks at what is on the screen already. Throws PlatformError when the server
    // refuses the watch.
    XcbOwnWindows(XcbConnection& x, Ids own);
    XcbOwnWindows(const XcbOwnWindows&) = delete;
    XcbOwnWindows& operator=(const XcbOwnWindows&) = delete;

    // Takes in the events that have arrived.
    void update();
    // Whether a child of the root is one of ours or holds one.
    bool holds(xcb_window_t topLevel) const;
    // Whether one of ours is mapped now.
    bool showing() const;
    // Counts each time one of ours came on the screen: compared before and after a read of the screen, it
    // tells whether one may be in it.
    quint64 appearances() const { return appearances_; }

private:
    void handle(const xcb_generic_event_t& event);
    // `window` (ours, or a window holding ours) now lies in `topLevel`.
    void place(xcb_window_t window, xcb_window_t topLevel);
    void forget(xcb_window_t window);
    // Whether a child of the root shows a window of ours inside it as ours: a window manager's frame (made by
    // `manager`, the owner of the screen's manager selection), or one of ours. A window of ours embedded in
    // another program's (the status icon in a panel's tray) leaves the panel in the picture.
    bool holdsAsItsOwn(xcb_window_t topLevel, xcb_window_t manager) const;
    // The window that owns the screen's manager selection, asked of the server; none without one.
    xcb_window_t windowManager();
    // The child of the root that holds `window`, asked of the server.
    xcb_window_t topLevelOf(xcb_window_t window);
    // The windows of ours among the descendants of each of `topLevels`, a few levels down (a frame, its
    // decorations), by top-level; those holding none are left out.
    QHash<xcb_window_t, QList<xcb_window_t>> ownWithin(const QList<xcb_window_t>& topLevels);

    XcbConnection& x_;
    Ids own_;
    QSet<xcb_window_t> mapped_;  // mapped children of the root
    // Each window of ours, or each child of the root holding ours, and the child of the root it lies in.
    QHash<xcb_window_t, xcb_window_t> placed_;
    quint64 appearances_ = 0;
};

} // namespace vesk
