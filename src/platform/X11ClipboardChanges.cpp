#include "platform/X11ClipboardChanges.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <cstdlib>
#include <utility>

namespace vesk {

X11ClipboardChanges::X11ClipboardChanges(std::uint32_t window, std::function<void(std::uint32_t holder)> changed)
    : window_(window)
    , changed_(std::move(changed))
{
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c) return;
    // Qt has agreed on the XFixes version on its connection: it watches the clipboard this way itself.
    const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(c, &xcb_xfixes_id);
    if (!xfixes || !xfixes->present) return;
    xcb_atom_t clipboard = XCB_NONE;
    static constexpr char name[] = "CLIPBOARD";
    if (xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr)) {
        clipboard = reply->atom;
        std::free(reply);
    }
    if (clipboard == XCB_NONE) return;
    // Waited for, so the holder's first taking of the clipboard, made after this, is told.
    const uint32_t changes = XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY
                             | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE;
    if (xcb_generic_error_t* error = xcb_request_check(c, xcb_xfixes_select_selection_input_checked(c, window, clipboard, changes))) {
        std::free(error);
        return;
    }
    notifyType_ = uint8_t(xfixes->first_event + XCB_XFIXES_SELECTION_NOTIFY);
    QCoreApplication::instance()->installNativeEventFilter(this);
}

bool X11ClipboardChanges::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != notifyType_) return false;
    const auto* notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(event);
    if (notify->window != window_) return false;
    changed_(notify->owner);
    // This watch's alone: Qt would take it for news of its own watch and report the change once more.
    return true;
}

} // namespace vesk
