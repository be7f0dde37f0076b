/*
 * Lists the windows on the screen from the bottom of the stack to the top, with what is known
 * about each. `windows` settles the order first, then sends the requests for every window through
 * `ask`, and only then lets `describe` read the answers in the same order. Windows of this process
 * are marked as its own, by id or by process.
 */
#include "platform/screen/XcbWindowList.h"

#include "platform/PlatformError.h"
#include "platform/screen/XcbConnection.h"
#include "platform/screen/XcbScreenPicture.h"
#include "platform/screen/XcbWindowGeometry.h"
#include "platform/screen/XcbWindowOwner.h"

#include <QFile>
#include <QGuiApplication>
#include <QSet>
#include <QWindow>

#include <unistd.h>
#include <vector>

namespace vesk {

namespace {

// The property's raw bytes hold 32-bit ids one after another; the division drops an incomplete id
// at the end, and empty bytes give an empty list.
QList<xcb_window_t> windowArray(const QByteArray& bytes)
{
    QList<xcb_window_t> windows;
    const auto* data = reinterpret_cast<const xcb_window_t*>(bytes.constData());
    for (qsizetype i = 0; i < bytes.size() / qsizetype(sizeof(xcb_window_t)); ++i) windows.append(data[i]);
    return windows;
}

QSet<xcb_window_t> ownWindowIds()
{
    QSet<xcb_window_t> ids;
    // On another Qt platform `winId` is not an X window id and could match a stranger's window by
    // chance.
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return ids;
    for (const QWindow* window : QGuiApplication::allWindows()) {
        // `winId` would create the native window if there were none yet, so windows without a
        // handle are passed over.
        if (window->handle()) ids.insert(xcb_window_t(window->winId()));
    }
    return ids;
}

WindowKind kindOf(XcbConnection& x, const QByteArray& types)
{
    const auto* atoms = reinterpret_cast<const xcb_atom_t*>(types.constData());
    const std::pair<const char*, WindowKind> known[] = {
        {"_NET_WM_WINDOW_TYPE_NORMAL", WindowKind::normal},
        {"_NET_WM_WINDOW_TYPE_DIALOG", WindowKind::dialog},
        {"_NET_WM_WINDOW_TYPE_UTILITY", WindowKind::utility},
        {"_NET_WM_WINDOW_TYPE_TOOLBAR", WindowKind::utility},
        {"_NET_WM_WINDOW_TYPE_DOCK", WindowKind::dock},
        {"_NET_WM_WINDOW_TYPE_DESKTOP", WindowKind::desktop},
        {"_NET_WM_WINDOW_TYPE_NOTIFICATION", WindowKind::notification},
        {"_NET_WM_WINDOW_TYPE_MENU", WindowKind::menu},
        {"_NET_WM_WINDOW_TYPE_DROPDOWN_MENU", WindowKind::menu},
        {"_NET_WM_WINDOW_TYPE_POPUP_MENU", WindowKind::menu},
        {"_NET_WM_WINDOW_TYPE_COMBO", WindowKind::menu},
        {"_NET_WM_WINDOW_TYPE_TOOLTIP", WindowKind::tooltip},
        {"_NET_WM_WINDOW_TYPE_SPLASH", WindowKind::splash},
    };
    // The first type the client lists that we know wins, as EWMH asks.
    for (qsizetype i = 0; i < types.size() / qsizetype(sizeof(xcb_atom_t)); ++i) {
        // The client's order decides, not this table's: a list of an unknown type, then DOCK, then
        // NORMAL gives dock. A window with no type, or none from the table, is normal.
        for (const auto& [name, kind] : known) {
            if (atoms[i] == x.atom(name)) return kind;
        }
    }
    return WindowKind::normal;
}

// A window's requests, all sent before any answer is read: the list waits for the server once, not a dozen
// times for each window (the main thread lists the windows before each capture).
struct Asked {
    xcb_window_t window = XCB_WINDOW_NONE;
    xcb_get_window_attributes_cookie_t attributes{};
    XcbWindowGeometry::Request geometry;
    XcbPropertyRequest netName;
    XcbPropertyRequest name;
    XcbPropertyRequest types;
    XcbPropertyRequest pid;
    XcbPropertyRequest wmClass;
    XcbPropertyRequest opacity;
    XcbPropertyRequest states;
};

Asked ask(XcbConnection& x, xcb_window_t window)
{
    // The values fill the fields of `Asked` by position. Most of them share one type, so two
    // swapped lines would still compile and `describe` would read the wrong property.
    return {window,
            xcb_get_window_attributes(x.get(), window),
            XcbWindowGeometry::ask(x, window),
            x.askTextProperty(window, x.atom("_NET_WM_NAME")),
            x.askTextProperty(window, XCB_ATOM_WM_NAME),
            x.askProperty(window, x.atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 64),
            XcbWindowOwner::askNetWmPid(x, window),
            x.askTextProperty(window, XCB_ATOM_WM_CLASS, 1024),
            x.askProperty(window, x.atom("_NET_WM_WINDOW_OPACITY"), XCB_ATOM_CARDINAL, 4),
            x.askProperty(window, x.atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 256)};
}

// None for the window that only holds the root background for the screen pictures.
std::optional<ScreenWindow> describe(XcbConnection& x, const Asked& asked, const QSet<xcb_window_t>& own, qint64 ownPid)
{
    const xcb_window_t window = asked.window;
    // Every answer is read, also for a window gone meanwhile, so none is left waiting in the connection.
    XcbReply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(x.get(), asked.attributes, nullptr));
    const auto geometry = XcbWindowGeometry::of(x, asked.geometry);
    const QStringList netName = x.textProperty(asked.netName);
    const QStringList name = x.textProperty(asked.name);
    const QByteArray types = x.property(asked.types);
    const QByteArray netWmPid = x.property(asked.pid);
    const QStringList wmClass = x.textProperty(asked.wmClass);
    const QByteArray opacity = x.property(asked.opacity);
    const QByteArray states = x.property(asked.states);

    ScreenWindow result;
    result.id = window;
    // Such a window stays in the list with its id and otherwise default values.
    if (!attributes || !geometry) return result;  // gone while listing: off screen
    result.overrideRedirect = attributes->override_redirect != 0;
    result.frameRect = geometry->frameRect;
    result.clientRect = geometry->clientRect;
    // The UTF-8 _NET_WM_NAME goes first, and the older WM_NAME is used when that is missing or
    // empty.
    result.title = netName.value(0).isEmpty() ? name.value(0) : netName.value(0);
    result.kind = kindOf(x, types);

    // This waits for the server once more when the window has no usable _NET_WM_PID, because the
    // owner is then asked for separately.
    result.pid = XcbWindowOwner::pid(x, window, netWmPid);
    if (wmClass.value(0) == QLatin1String(XcbScreenPicture::backgroundClass)) return std::nullopt;
    // WM_CLASS holds two strings, the instance and then the class; the class serves as the
    // application's name. Without it the name comes from the owning process, and it stays unset if
    // that process is unknown or its entry cannot be opened.
    if (!wmClass.value(1).isEmpty()) {
        result.applicationName = wmClass[1];
    } else if (result.pid) {
        QFile comm(QStringLiteral("/proc/%1/comm").arg(*result.pid));
        if (comm.open(QIODevice::ReadOnly)) result.applicationName = QString::fromLocal8Bit(comm.readAll().trimmed());
    }

    // The property spans the full 32-bit range: 0xffffffff gives 1.0 and 0x7fffffff about 0.5.
    // Without it the default opacity stays.
    if (opacity.size() == 4) result.opacity = *reinterpret_cast<const quint32*>(opacity.constData()) / double(0xffffffffu);

    const auto* stateAtoms = reinterpret_cast<const xcb_atom_t*>(states.constData());
    bool hidden = false;
    for (qsizetype i = 0; i < states.size() / qsizetype(sizeof(xcb_atom_t)); ++i) {
        hidden = hidden || stateAtoms[i] == x.atom("_NET_WM_STATE_HIDDEN");
    }
    const QRect root(0, 0, x.screen()->width_in_pixels, x.screen()->height_in_pixels);
    // Viewable means that the window and all its ancestors are mapped, yet a window manager may
    // mark a mapped window as hidden, so both are looked at. The frame must also overlap the root:
    // one 40 pixels wide at x = -50 ends before the left edge and is off screen. Being covered by
    // other windows does not count here.
    result.onScreen = attributes->map_state == XCB_MAP_STATE_VIEWABLE && !hidden && root.intersects(result.frameRect);
    // The id recognises Qt's windows even when no process is known; the process id catches those
    // Qt does not list.
    result.own = own.contains(window) || (result.pid && *result.pid == ownPid);
    return result;
}

} // namespace

XcbWindowList::XcbWindowList(std::shared_ptr<XcbConnection> connection)
    : connection_(std::move(connection))
{
}

QList<ScreenWindow> XcbWindowList::windows()
{
    // Without a connection from the constructor, the shared one is fetched on the first call and
    // kept for later ones.
    if (!connection_) connection_ = XcbConnection::shared();
    XcbConnection& x = *connection_;
    xcb_generic_error_t* error = nullptr;
    XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(x.get(), xcb_query_tree(x.get(), x.root()), &error));
    x.check(tree.get(), error, "list the windows");
    const auto* children = xcb_query_tree_children(tree.get());
    const QList<xcb_window_t> topLevels(children, children + xcb_query_tree_children_length(tree.get()));

    // Both this property and the root's children run from bottom to top, so either can serve as
    // the order.
    QList<xcb_window_t> order = windowArray(x.property(x.root(), x.atom("_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW));
    if (order.isEmpty()) {
        order = topLevels;
    } else {
        // Menus and tooltips are not managed; they sit above the managed windows.
        QList<xcb_get_window_attributes_cookie_t> asked;
        // All attribute requests go out before the first reply is read; the cookies keep the order
        // of `topLevels`, so one index serves both lists below.
        for (xcb_window_t window : topLevels) asked.append(xcb_get_window_attributes(x.get(), window));
        for (qsizetype i = 0; i < topLevels.size(); ++i) {
            XcbReply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(x.get(), asked[i], nullptr));
            // Unmapped override-redirect windows are left out, as are windows whose attributes can
            // no longer be read. The rest keep their stacking order among themselves.
            if (attributes && attributes->override_redirect && attributes->map_state == XCB_MAP_STATE_VIEWABLE) {
                order.append(topLevels[i]);
            }
        }
    }
    const QSet<xcb_window_t> own = ownWindowIds();
    std::vector<Asked> asked;
    asked.reserve(order.size());
    for (xcb_window_t window : order) asked.push_back(ask(x, window));
    QList<ScreenWindow> windows;
    for (const Asked& each : asked) {
        // The window holding the root background yields nothing and is dropped here.
        if (auto described = describe(x, each, own, ::getpid())) windows.append(*std::move(described));
    }
    return windows;
}

} // namespace vesk
