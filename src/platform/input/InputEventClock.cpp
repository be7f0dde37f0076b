#include "platform/input/InputEventClock.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <xcb/xcb.h>
#include <xcb/xinput.h>

namespace vesk {

namespace {

using namespace std::chrono_literals;

std::chrono::nanoseconds steadyNow()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch());
}

InputEventClock* installed = nullptr;

} // namespace

void InputEventClock::install()
{
    if (installed || !QCoreApplication::instance()) return;
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) return;
    installed = new InputEventClock;
    if (const xcb_query_extension_reply_t* input = xcb_get_extension_data(x11->connection(), &xcb_input_id);
        input && input->present) {
        installed->inputExtension_ = input->major_opcode;
    }
    // Filters installed last run first: the time is noted before a hot key acts on the event.
    QCoreApplication::instance()->installNativeEventFilter(installed);
}

std::chrono::nanoseconds InputEventClock::requestTime()
{
    const std::chrono::nanoseconds now = steadyNow();
    if (installed && installed->latest_ && now - installed->seenAt_ < 1s) return *installed->latest_;
    return now;
}

std::optional<std::chrono::nanoseconds> InputEventClock::fromServerTime(std::uint32_t milliseconds, std::chrono::nanoseconds now)
{
    const auto nowMilliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
    // Both count milliseconds; the server's count wraps at 32 bits.
    const std::uint32_t age = std::uint32_t(nowMilliseconds) - milliseconds;
    if (age > 60'000) return std::nullopt;
    return std::chrono::milliseconds(nowMilliseconds - age);
}

bool InputEventClock::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    std::optional<std::uint32_t> stamp;
    switch (event->response_type & 0x7f) {
    case XCB_KEY_PRESS:
    case XCB_KEY_RELEASE:
    case XCB_BUTTON_PRESS:
    case XCB_BUTTON_RELEASE: stamp = reinterpret_cast<const xcb_key_press_event_t*>(event)->time; break;
    case XCB_GE_GENERIC: {
        const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event);
        if (!inputExtension_ || generic->extension != inputExtension_) break;
        switch (generic->event_type) {
        case XCB_INPUT_KEY_PRESS:
        case XCB_INPUT_KEY_RELEASE:
        case XCB_INPUT_BUTTON_PRESS:
        case XCB_INPUT_BUTTON_RELEASE:
            stamp = reinterpret_cast<const xcb_input_button_press_event_t*>(event)->time;
            break;
        default: break;
        }
        break;
    }
    default: break;
    }
    if (stamp) {
        const std::chrono::nanoseconds now = steadyNow();
        if (const auto time = fromServerTime(*stamp, now)) {
            latest_ = time;
            seenAt_ = now;
        }
    }
    return false;
}

} // namespace vesk
