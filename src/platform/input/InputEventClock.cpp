#include "platform/input/InputEventClock.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputEvent>
#include <QMetaObject>

#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <cstdlib>
#include <limits>
#include <utility>

namespace vesk {

namespace {

using namespace std::chrono_literals;

std::chrono::nanoseconds steadyNow()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch());
}

std::atomic<InputEventClock*> installed = nullptr;
// The moment of the press being acted on, main thread only.
std::optional<std::chrono::nanoseconds> acting;

// A question whose answer this long in coming is taken for lost, and asked again.
constexpr std::chrono::milliseconds answerLost = 500ms;
// The mark of a server whose time stamps are on another clock: nothing can be told.
constexpr qint64 untellable = std::numeric_limits<qint64>::max();

} // namespace

void InputEventClock::install()
{
    if (installed || !QCoreApplication::instance()) return;
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) return;
    auto* clock = new InputEventClock;
    xcb_connection_t* c = x11->connection();
    if (const xcb_query_extension_reply_t* input = xcb_get_extension_data(c, &xcb_input_id); input && input->present) {
        clock->inputExtension_ = input->major_opcode;
    }
    static constexpr char markName[] = "_VESK_INPUT_MARK";
    const xcb_intern_atom_cookie_t atom = xcb_intern_atom(c, 0, sizeof markName - 1, markName);
    if (xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, atom, nullptr)) {
        clock->markAtom_ = reply->atom;
        std::free(reply);
        clock->connection_ = c;
        clock->marker_ = xcb_generate_id(c);
        const uint32_t values[] = {1, XCB_EVENT_MASK_PROPERTY_CHANGE};
        xcb_create_window(c, XCB_COPY_FROM_PARENT, clock->marker_, xcb_setup_roots_iterator(xcb_get_setup(c)).data->root,
                          -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT,
                          XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
        xcb_flush(c);
    }
    // Filters installed last run first: the time is noted before a hot key acts on the event.
    QCoreApplication::instance()->installNativeEventFilter(clock);
    QCoreApplication::instance()->installEventFilter(clock);
    installed.store(clock, std::memory_order_release);
    // The connection goes with the application: a recording saved at the quit does without the mark.
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] { installed.store(nullptr, std::memory_order_release); });
}

InputEventClock::Moment::Moment(std::chrono::nanoseconds at)
    : outer_(std::exchange(acting, at))
{
}

InputEventClock::Moment::~Moment()
{
    acting = outer_;
}

std::chrono::nanoseconds InputEventClock::requestTime()
{
    if (acting) return *acting;
    const std::chrono::nanoseconds now = steadyNow();
    const InputEventClock* clock = installed.load(std::memory_order_acquire);
    if (clock && clock->latest_ && now - clock->seenAt_ < 1s) return *clock->latest_;
    return now;
}

std::optional<std::chrono::nanoseconds> InputEventClock::heardUntil()
{
    InputEventClock* clock = installed.load(std::memory_order_acquire);
    if (!clock || !clock->marker_) return std::nullopt;
    clock->ask();
    const qint64 heard = clock->heard_.load(std::memory_order_acquire);
    if (heard == untellable) return std::nullopt;
    return std::chrono::nanoseconds(heard < 0 ? 0 : heard);
}

void InputEventClock::ask()
{
    const qint64 now = steadyNow().count();
    qint64 asked = askedAt_.load(std::memory_order_relaxed);
    if (asked != 0 && now - asked < std::chrono::nanoseconds(answerLost).count()) return;
    if (!askedAt_.compare_exchange_strong(asked, now)) return;
    // An empty append changes nothing but is announced like any change, stamped when the server makes it.
    xcb_change_property(connection_, XCB_PROP_MODE_APPEND, marker_, markAtom_, XCB_ATOM_STRING, 8, 0, nullptr);
    xcb_flush(connection_);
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
    case XCB_PROPERTY_NOTIFY: {
        const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        if (!marker_ || notify->window != marker_) break;
        const std::optional<std::chrono::nanoseconds> time = fromServerTime(notify->time, steadyNow());
        // Marked once the work that the presses before it queued has run too.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [this, time] {
                heard_.store(time ? time->count() : untellable, std::memory_order_release);
                askedAt_.store(0, std::memory_order_release);
            },
            Qt::QueuedConnection);
        return true;
    }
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
    if (stamp) heard(*stamp);
    return false;
}

bool InputEventClock::eventFilter(QObject*, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        // Stamped by the X server, as the events the native filter sees.
        if (const quint64 stamp = static_cast<QInputEvent*>(event)->timestamp()) heard(std::uint32_t(stamp));
        break;
    default: break;
    }
    return false;
}

void InputEventClock::heard(std::uint32_t stamp)
{
    const std::chrono::nanoseconds now = steadyNow();
    if (const auto time = fromServerTime(stamp, now)) {
        latest_ = time;
        seenAt_ = now;
    }
}

} // namespace vesk
