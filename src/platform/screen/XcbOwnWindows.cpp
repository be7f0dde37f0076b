#include "platform/screen/XcbOwnWindows.h"

#include "platform/screen/XcbConnection.h"

#include <QGuiApplication>

#include <optional>
#include <utility>
#include <vector>

namespace vesk {

namespace {

// A window manager's frame holds the client a level or two down; Tk and others nest deeper, but not their
// own windows inside another program's.
constexpr int searchDepth = 3;

} // namespace

XcbOwnWindows::Ids XcbOwnWindows::Ids::of(xcb_connection_t* connection)
{
    const xcb_setup_t* setup = xcb_get_setup(connection);
    return Ids{setup->resource_id_base, setup->resource_id_mask};
}

std::optional<XcbOwnWindows::Ids> XcbOwnWindows::application()
{
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) return std::nullopt;
    return Ids::of(x11->connection());
}

XcbOwnWindows::XcbOwnWindows(XcbConnection& x, Ids own)
    : x_(x)
    , own_(own)
{
    xcb_connection_t* c = x_.get();
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    // Asked together: the server handles them in order, so the tree is listed after the watch began.
    const xcb_void_cookie_t watched = xcb_change_window_attributes_checked(c, x_.root(), XCB_CW_EVENT_MASK, &mask);
    const xcb_query_tree_cookie_t listed = xcb_query_tree(c, x_.root());
    if (xcb_generic_error_t* refused = xcb_request_check(c, watched)) {
        xcb_discard_reply(c, listed.sequence);
        x_.check(refused, "follow the windows on the screen");
    }
    // What changes from here on arrives as events, taken in after this look, so the account ends up current.
    xcb_generic_error_t* error = nullptr;
    XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, listed, &error));
    x_.check(tree.get(), error, "list the windows");
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const QList<xcb_window_t> topLevels(children, children + xcb_query_tree_children_length(tree.get()));
    std::vector<xcb_get_window_attributes_cookie_t> attributes;
    for (const xcb_window_t window : topLevels) attributes.push_back(xcb_get_window_attributes(c, window));
    for (qsizetype i = 0; i < topLevels.size(); ++i) {
        XcbReply<xcb_get_window_attributes_reply_t> a(xcb_get_window_attributes_reply(c, attributes[size_t(i)], nullptr));
        if (a && a->map_state != XCB_MAP_STATE_UNMAPPED) mapped_.insert(topLevels[i]);
    }
    const QHash<xcb_window_t, QList<xcb_window_t>> found = ownWithin(topLevels);
    for (auto entry = found.begin(); entry != found.end(); ++entry) {
        for (const xcb_window_t window : entry.value()) place(window, entry.key());
    }
}

QHash<xcb_window_t, QList<xcb_window_t>> XcbOwnWindows::ownWithin(const QList<xcb_window_t>& topLevels)
{
    xcb_connection_t* c = x_.get();
    // All the top-levels go down together, one level at a time: the server is waited for once a level.
    struct Visit {
        xcb_window_t window;
        xcb_window_t topLevel;
    };
    QHash<xcb_window_t, QList<xcb_window_t>> found;
    std::optional<xcb_window_t> manager;
    QList<Visit> level;
    for (const xcb_window_t topLevel : topLevels) level.append({topLevel, topLevel});
    for (int depth = 0; depth <= searchDepth && !level.isEmpty(); ++depth) {
        QList<Visit> next;
        std::vector<std::pair<xcb_query_tree_cookie_t, xcb_window_t>> cookies;
        for (const Visit& visit : level) {
            if (own_.contains(visit.window)) {
                if (depth > 0 && !manager) manager = windowManager();
                if (depth == 0 || holdsAsItsOwn(visit.topLevel, *manager)) found[visit.topLevel].append(visit.window);
            } else if (depth < searchDepth) {
                cookies.emplace_back(xcb_query_tree(c, visit.window), visit.topLevel);
            }
        }
        for (const auto& [cookie, topLevel] : cookies) {
            XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, cookie, nullptr));
            if (!tree) continue;  // gone meanwhile
            const xcb_window_t* children = xcb_query_tree_children(tree.get());
            for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) next.append({children[i], topLevel});
        }
        level = std::move(next);
    }
    return found;
}

xcb_window_t XcbOwnWindows::windowManager()
{
    // Qt marks every window it makes as one that can be embedded (_XEMBED_INFO), so only who made the holder
    // tells a frame from a tray: the window manager, which owns the screen's manager selection.
    xcb_connection_t* c = x_.get();
    const QByteArray selection = "WM_S" + QByteArray::number(x_.screenNumber());
    XcbReply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, x_.atom(selection.constData())), nullptr));
    return owner ? owner->owner : xcb_window_t(XCB_WINDOW_NONE);
}

bool XcbOwnWindows::holdsAsItsOwn(xcb_window_t topLevel, xcb_window_t manager) const
{
    if (own_.contains(topLevel)) return true;
    if (manager == XCB_WINDOW_NONE) return false;
    return (manager & ~own_.mask) == (topLevel & ~own_.mask);
}

xcb_window_t XcbOwnWindows::topLevelOf(xcb_window_t window)
{
    for (int depth = 0; depth < 16; ++depth) {
        XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(x_.get(), xcb_query_tree(x_.get(), window), nullptr));
        if (!tree || tree->parent == x_.root() || tree->parent == XCB_WINDOW_NONE) return window;
        window = tree->parent;
    }
    return window;
}

void XcbOwnWindows::update()
{
    while (xcb_generic_event_t* event = xcb_poll_for_event(x_.get())) {
        const XcbReply<xcb_generic_event_t> owned(event);
        handle(*event);
    }
}

void XcbOwnWindows::place(xcb_window_t window, xcb_window_t topLevel)
{
    const auto earlier = placed_.constFind(window);
    if (earlier != placed_.constEnd() && *earlier == topLevel) return;
    placed_.insert(window, topLevel);
    if (mapped_.contains(topLevel)) ++appearances_;
}

void XcbOwnWindows::forget(xcb_window_t window)
{
    mapped_.remove(window);
    // A frame that goes takes what it still holds with it.
    for (auto entry = placed_.begin(); entry != placed_.end();) {
        if (entry.key() == window || entry.value() == window) entry = placed_.erase(entry);
        else ++entry;
    }
}

void XcbOwnWindows::handle(const xcb_generic_event_t& event)
{
    switch (event.response_type & 0x7f) {
    case XCB_CREATE_NOTIFY: {
        const auto& created = reinterpret_cast<const xcb_create_notify_event_t&>(event);
        if (own_.contains(created.window)) place(created.window, created.window);
        break;
    }
    case XCB_DESTROY_NOTIFY:
        forget(reinterpret_cast<const xcb_destroy_notify_event_t&>(event).window);
        break;
    case XCB_MAP_NOTIFY: {
        const xcb_window_t window = reinterpret_cast<const xcb_map_notify_event_t&>(event).window;
        mapped_.insert(window);
        if (holds(window)) ++appearances_;
        break;
    }
    case XCB_UNMAP_NOTIFY:
        mapped_.remove(reinterpret_cast<const xcb_unmap_notify_event_t&>(event).window);
        break;
    case XCB_REPARENT_NOTIFY: {
        const auto& moved = reinterpret_cast<const xcb_reparent_notify_event_t&>(event);
        if (moved.parent == x_.root()) {
            // Back at the top (a window manager letting a client go, for one): whatever of ours it holds is
            // looked for again, and so is whether it shows.
            XcbReply<xcb_get_window_attributes_reply_t> a(xcb_get_window_attributes_reply(
                x_.get(), xcb_get_window_attributes(x_.get(), moved.window), nullptr));
            if (a && a->map_state != XCB_MAP_STATE_UNMAPPED) mapped_.insert(moved.window);
            for (const xcb_window_t window : ownWithin({moved.window}).value(moved.window)) place(window, moved.window);
            break;
        }
        // Into another window: a window manager framing a client, a frame going into another, or another
        // program embedding ours, which then shows as part of that program's window.
        mapped_.remove(moved.window);
        const xcb_window_t topLevel = topLevelOf(moved.parent);
        const bool held = holdsAsItsOwn(topLevel, windowManager());
        for (auto entry = placed_.begin(); entry != placed_.end();) {
            // Whatever of ours the moved window was or held now lies in the new top-level, unless that embeds it.
            if (entry.key() != moved.window && entry.value() != moved.window) {
                ++entry;
            } else if (!held) {
                entry = placed_.erase(entry);
            } else {
                if (std::exchange(entry.value(), topLevel) != topLevel && mapped_.contains(topLevel)) ++appearances_;
                ++entry;
            }
        }
        if (own_.contains(moved.window) && held) place(moved.window, topLevel);
        break;
    }
    default: break;
    }
}

bool XcbOwnWindows::holds(xcb_window_t topLevel) const
{
    for (const xcb_window_t holder : placed_) {
        if (holder == topLevel) return true;
    }
    return false;
}

bool XcbOwnWindows::showing() const
{
    for (const xcb_window_t holder : placed_) {
        if (mapped_.contains(holder)) return true;
    }
    return false;
}

} // namespace vesk
