#include "platform/input/X11PointerInput.h"

#include "platform/PlatformError.h"
#include "platform/screen/XcbConnection.h"
#include "platform/screen/XcbWindowGeometry.h"
#include "platform/screen/XcbWindowOwner.h"

#include <QSocketNotifier>

#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <chrono>
#include <vector>

namespace vesk {

namespace {

std::optional<QPointF> pointerOn(XcbConnection& x)
{
    XcbReply<xcb_query_pointer_reply_t> reply(
        xcb_query_pointer_reply(x.get(), xcb_query_pointer(x.get(), x.root()), nullptr));
    if (!reply || !reply->same_screen) return std::nullopt;
    return QPointF(reply->root_x, reply->root_y);
}

// Raw presses of the master pointers selected on the root window of a connection of its own, so their events
// never mix with another reader's; read on the main thread when its socket has data.
class X11PressWatch {
public:
    explicit X11PressWatch(const QString& display, std::function<void(const PointerPress&)> onPress)
        : x_(display)
        , onPress_(std::move(onPress))
    {
        const xcb_query_extension_reply_t* extension = xcb_get_extension_data(x_.get(), &xcb_input_id);
        if (!extension || !extension->present) {
            throw PlatformError(QStringLiteral("The X server has no input extension for watching clicks."));
        }
        opcode_ = extension->major_opcode;
        // Raw events of master devices reach every client from XInput 2.1 on.
        XcbReply<xcb_input_xi_query_version_reply_t> version(
            xcb_input_xi_query_version_reply(x_.get(), xcb_input_xi_query_version(x_.get(), 2, 2), nullptr));
        if (!version || (version->major_version < 2 || (version->major_version == 2 && version->minor_version < 1))) {
            throw PlatformError(QStringLiteral("The X server's input extension is too old for watching clicks."));
        }
        struct {
            xcb_input_event_mask_t head;
            uint32_t mask;
        } selection{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS};
        x_.check(xcb_request_check(x_.get(), xcb_input_xi_select_events_checked(x_.get(), x_.root(), 1, &selection.head)),
                 "watch clicks");
        notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(x_.get()), QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { readEvents(); });
    }

private:
    void readButtonMapping()
    {
        XcbReply<xcb_get_pointer_mapping_reply_t> reply(
            xcb_get_pointer_mapping_reply(x_.get(), xcb_get_pointer_mapping(x_.get()), nullptr));
        if (!reply) return;
        const uint8_t* map = xcb_get_pointer_mapping_map(reply.get());
        mapping_.assign(map, map + xcb_get_pointer_mapping_map_length(reply.get()));
    }

    void readEvents()
    {
        while (xcb_generic_event_t* event = xcb_poll_for_event(x_.get())) {
            const XcbReply<xcb_generic_event_t> owned(event);
            if ((event->response_type & 0x7f) != XCB_GE_GENERIC) continue;
            const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event);
            if (generic->extension != opcode_ || generic->event_type != XCB_INPUT_RAW_BUTTON_PRESS) continue;
            // Raw events carry the physical button: the user's mapping (left-handed, say) comes first. It is read
            // anew for each press (presses are rare), so a mapping changed while recording counts at once.
            readButtonMapping();
            const auto* raw = reinterpret_cast<const xcb_input_raw_button_press_event_t*>(event);
            const uint32_t physical = raw->detail;
            const int logical = physical >= 1 && physical <= mapping_.size() ? mapping_[physical - 1] : int(physical);
            const auto button = X11PointerInput::pressButton(logical);
            if (!button) continue;
            // Raw events have no position and their times run on the server's clock: take both now.
            const double time = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
            const auto position = pointerOn(x_);
            if (position) onPress_({time, *position, *button});
        }
        if (xcb_connection_has_error(x_.get())) notifier_->setEnabled(false);
    }

    XcbConnection x_;
    std::function<void(const PointerPress&)> onPress_;
    uint8_t opcode_ = 0;
    std::vector<uint8_t> mapping_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace

X11PointerInput::X11PointerInput(std::shared_ptr<XcbConnection> connection)
    : connection_(std::move(connection))
{
}

XcbConnection& X11PointerInput::connection()
{
    if (!connection_) connection_ = XcbConnection::shared();
    return *connection_;
}

double X11PointerInput::now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::optional<QPointF> X11PointerInput::position()
{
    return pointerOn(connection());
}

std::optional<QRectF> X11PointerInput::windowFrame(quint32 window, qint64 pid)
{
    XcbConnection& x = connection();
    const auto geometry = XcbWindowGeometry::of(x, window);
    if (!geometry) return std::nullopt;
    // Owned as the window list found it, so a window that does not say (Tk) is followed too.
    if (pid >= 0 && XcbWindowOwner::pid(x, window) != pid) return std::nullopt;
    return QRectF(geometry->clientRect);
}

std::shared_ptr<void> X11PointerInput::watchPresses(std::function<void(const PointerPress&)> onPress)
{
    return std::make_shared<X11PressWatch>(connection().displayName(), std::move(onPress));
}

std::optional<int> X11PointerInput::pressButton(int logicalButton)
{
    switch (logicalButton) {
    case 1:
        return 0;
    case 2:
        return 2;
    case 3:
        return 1;
    default:
        // Buttons 4 to 7 are the wheel's steps: no mouse-down.
        if (logicalButton >= 8) return logicalButton - 5;
        return std::nullopt;
    }
}

} // namespace vesk
