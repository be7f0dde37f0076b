/*
 * Restores the stacking of kept windows by listening to the X server on a connection of its own.
 * keep() lists a window and starts watch(), which asks for the root window's events; a socket
 * notifier then wakes readEvents(), which folds a burst of changes into one queued restack(). The
 * members carry no lock, so calls belong on the thread whose event loop runs the notifier.
 */
#include "platform/screen/WindowLayers.h"

#include "platform/screen/XcbConnection.h"

#include <QGuiApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <xcb/xcb.h>

#include <algorithm>
#include <vector>

namespace vesk {

WindowLayers::WindowLayers() = default;

WindowLayers::~WindowLayers() = default;

WindowLayers& WindowLayers::shared()
{
    // Never deleted, so its connection and notifier are not torn down during static destruction,
    // when the application object may be gone.
    static auto* instance = new WindowLayers;
    return *instance;
}

void WindowLayers::keep(QWindow* window, Layer layer)
{
    if (!window) return;
    // Drops windows destroyed meanwhile and an earlier entry of this one, so keeping a window
    // again moves it to the new layer.
    kept_.removeIf([&](const Kept& kept) { return !kept.window || kept.window == window; });
    kept_.append({window, layer});
    if (layer == Layer::dialog) window->setFlag(Qt::WindowStaysOnTopHint, true);
    watch();
}

void WindowLayers::prepare()
{
    if (x_ || QGuiApplication::platformName() != QLatin1String("xcb")) return;
    try {
        x_ = std::make_unique<XcbConnection>();
    } catch (const std::exception&) {
        // Without a connection the layers are left to X; a later keep() tries again.
    }
}

void WindowLayers::watch()
{
    if (events_) return;
    prepare();
    if (!x_) return;
    // Every map and restack of a top-level window is told on the root window.
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(x_->get(), x_->root(), XCB_CW_EVENT_MASK, &mask);
    // Until flushed, the request may sit in xcb's buffer and the server reports nothing.
    xcb_flush(x_->get());
    events_ = new QSocketNotifier(xcb_get_file_descriptor(x_->get()), QSocketNotifier::Read, this);
    connect(events_, &QSocketNotifier::activated, this, &WindowLayers::readEvents);
}

void WindowLayers::readEvents()
{
    bool changed = false;
    // Reads until the queue is empty: xcb can take several events off the socket at once, and
    // those left queued would not wake the notifier again.
    while (xcb_generic_event_t* event = xcb_poll_for_event(x_->get())) {
        const std::uint8_t type = event->response_type & 0x7f;
        changed = changed || type == XCB_MAP_NOTIFY || type == XCB_CONFIGURE_NOTIFY || type == XCB_CIRCULATE_NOTIFY;
        std::free(event);
    }
    if (!changed || restackQueued_) return;
    // One look at the stacking after a burst of changes.
    restackQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        restackQueued_ = false;
        restack();
    });
}

void WindowLayers::restack()
{
    kept_.removeIf([](const Kept& kept) { return !kept.window; });
    if (!x_ || kept_.isEmpty()) return;
    xcb_connection_t* c = x_->get();
    // A window manager keeps the layers itself.
    if (!x_->property(x_->root(), x_->atom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 4).isEmpty()) return;

    XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, x_->root()), nullptr));
    if (!tree) return;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    // All requests go out before the first answer is read, which saves a round trip per window.
    std::vector<xcb_get_window_attributes_cookie_t> asked;
    asked.reserve(count);
    for (int i = 0; i < count; ++i) asked.push_back(xcb_get_window_attributes(c, children[i]));

    // Bottom to top: the topmost ordinary window, then each kept window that is shown, by layer.
    int ordinaryTop = -1;
    std::vector<int> floating;
    std::vector<int> dialogs;
    for (int i = 0; i < count; ++i) {
        XcbReply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(c, asked[i], nullptr));
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE) continue;
        const auto kept = std::find_if(kept_.cbegin(), kept_.cend(), [&](const Kept& k) {
            // handle() comes first because winId() would create a native window where none exists
            // yet.
            return k.window->handle() && xcb_window_t(k.window->winId()) == children[i];
        });
        if (kept != kept_.cend()) (kept->layer == Layer::floating ? floating : dialogs).push_back(i);
        else if (!attributes->override_redirect) ordinaryTop = i;
    }
    // Indices rise bottom to top, so front() is a layer's lowest window. With ordinary 0, floating
    // 1, dialog 2, ordinary 3, the floating 1 lies under 3; the loop below then gives 0, 3, 1, 2.
    const bool floatingAbove = floating.empty() || floating.front() > ordinaryTop;
    const int below = floating.empty() ? ordinaryTop : std::max(ordinaryTop, floating.back());
    const bool dialogsAbove = dialogs.empty() || dialogs.front() > below;
    // The requests below come back as configure events; finding the order right here ends that
    // cycle.
    if (floatingAbove && dialogsAbove) return;

    // Each kept window in turn goes right above the one placed before it, keeping their order within a layer.
    xcb_window_t anchor = ordinaryTop >= 0 ? children[ordinaryTop] : xcb_window_t(XCB_WINDOW_NONE);
    std::vector<int> order = floating;
    order.insert(order.end(), dialogs.begin(), dialogs.end());
    for (const int index : order) {
        const xcb_window_t window = children[index];
        if (anchor != XCB_WINDOW_NONE) {
            const uint32_t values[] = {anchor, XCB_STACK_MODE_ABOVE};
            xcb_configure_window(c, window, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values);
        }
        anchor = window;
    }
    xcb_flush(c);
}

} // namespace vesk
