/*
 * Plays a desktop clipboard manager for a single request. The constructor opens an X connection,
 * takes the CLIPBOARD_MANAGER selection and, once it holds it, starts a thread that waits for a
 * selection request. That thread fills outcome_, sends its reply and ends; finish() joins it
 * before reading outcome_, so the outcome needs no lock.
 */
#include "support/ClipboardManager.h"

#include "platform/X11ClipboardReader.h"
#include "support/SelectionWindow.h"

#include <sys/socket.h>

#include <cstdlib>

namespace vesk::test {

namespace {

QByteArray atomName(xcb_connection_t* c, xcb_atom_t atom)
{
    xcb_get_atom_name_reply_t* reply = xcb_get_atom_name_reply(c, xcb_get_atom_name(c, atom), nullptr);
    if (!reply) return {};
    // The name in the reply has no terminating zero, so its length is passed along. It is copied
    // because the reply is freed next.
    const QByteArray name(xcb_get_atom_name_name(reply), xcb_get_atom_name_name_length(reply));
    std::free(reply);
    return name;
}

} // namespace

ClipboardManager::ClipboardManager(const QString& display)
    : display_(display)
    , connection_(xcb_connect(display.toLocal8Bit().constData(), nullptr))
{
    if (xcb_connection_has_error(connection_)) return;
    const char name[] = "CLIPBOARD_MANAGER";
    // sizeof counts the terminating zero: 18 bytes less one leaves the 17 characters of the name.
    running_ = ownSelection(connection_, name, sizeof name - 1) != XCB_NONE;
    if (!running_) return;
    thread_ = std::thread([this] {
        // Null means the connection broke, which is how finish() ends an idle thread.
        while (xcb_generic_event_t* event = xcb_wait_for_event(connection_)) {
            // The top bit only marks events sent by another client, so it is masked off.
            if ((event->response_type & 0x7f) != XCB_SELECTION_REQUEST) {
                std::free(event);
                continue;
            }
            // Set before the slow read, so that finish() leaves the connection open for the reply.
            asked_ = true;
            const auto* request = reinterpret_cast<const xcb_selection_request_event_t*>(event);
            outcome_.asked = atomName(connection_, request->target);
            outcome_.saved = X11ClipboardReader::read(display_, {});
            // Refused (no property): the manager keeps what it read itself.
            xcb_selection_notify_event_t notify{};
            notify.response_type = XCB_SELECTION_NOTIFY;
            notify.time = request->time;
            notify.requestor = request->requestor;
            notify.selection = request->selection;
            notify.target = request->target;
            notify.property = XCB_NONE;
            xcb_send_event(connection_, 0, request->requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notify));
            xcb_flush(connection_);
            std::free(event);
            return;
        }
    });
}

ClipboardManager::~ClipboardManager()
{
    // The thread uses the connection, so it must have ended before the disconnect.
    finish();
    xcb_disconnect(connection_);
}

ClipboardManager::Outcome ClipboardManager::finish()
{
    if (thread_.joinable()) {
        // A manager nobody asked is woken by its connection closing under it; one asked finishes its answer.
        if (!asked_) ::shutdown(xcb_get_file_descriptor(connection_), SHUT_RDWR);
        thread_.join();
    }
    return outcome_;
}

} // namespace vesk::test
