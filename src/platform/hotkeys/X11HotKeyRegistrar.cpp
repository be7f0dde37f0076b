#include "platform/hotkeys/X11HotKeyRegistrar.h"

#include "platform/hotkeys/VirtualKeys.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xinput.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace vesk {

namespace {

constexpr xcb_keysym_t altLeft = 0xffe9, altRight = 0xffea, superLeft = 0xffeb, superRight = 0xffec,
                       numLock = 0xff7f;
// XKB event kinds (the second byte of an XKB event) after which the keyboard mapping must be read again.
constexpr std::uint8_t xkbNewKeyboardNotify = 0, xkbMapNotify = 1;

template<typename T>
struct Freed {
    T* pointer;
    ~Freed() { std::free(pointer); }
};

} // namespace

X11HotKeyRegistrar::X11HotKeyRegistrar()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection()) return;
    connection_ = x11->connection();

    int screen = 0;
    char* host = nullptr;
    int display = 0;
    if (xcb_parse_display(nullptr, &host, &display, &screen)) std::free(host);
    auto roots = xcb_setup_roots_iterator(xcb_get_setup(connection_));
    for (int index = 0; index < screen && roots.rem > 1; ++index) xcb_screen_next(&roots);
    root_ = roots.data->root;

    // Keyboard changes come as XKB events to a client that uses XKB, as Qt does, instead of core ones.
    const char name[] = "XKEYBOARD";
    const auto cookie = xcb_query_extension(connection_, std::strlen(name), name);
    const Freed<xcb_query_extension_reply_t> reply{xcb_query_extension_reply(connection_, cookie, nullptr)};
    if (reply.pointer && reply.pointer->present) xkbEvent_ = reply.pointer->first_event;
    const xcb_query_extension_reply_t* input = xcb_get_extension_data(connection_, &xcb_input_id);
    if (input && input->present) inputExtension_ = input->major_opcode;

    readKeyboardMapping();
}

X11HotKeyRegistrar::~X11HotKeyRegistrar()
{
    // The grabs end with the connection; at exit it may already be gone.
    if (installed_ && QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
    if (symbols_) xcb_key_symbols_free(symbols_);
}

std::optional<QString> X11HotKeyRegistrar::unavailableReason() const
{
    const bool wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        || qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland");
    if (!connection_ || wayland) {
        return QStringLiteral("Global shortcuts need an X11 session. The menu commands still work.");
    }
    return std::nullopt;
}

void X11HotKeyRegistrar::install()
{
    if (installed_ || !connection_) return;
    installed_ = true;
    QCoreApplication::instance()->installNativeEventFilter(this);
    // A key's release goes to whichever window has the keyboard then, and not to the root when one of
    // Vesk's windows held it and has gone: raw releases reach the root whoever has the keyboard.
    if (!inputExtension_) return;
    struct {
        xcb_input_event_mask_t head;
        std::uint32_t mask;
    } selection{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE};
    xcb_input_xi_select_events(connection_, root_, 1, &selection.head);
    xcb_flush(connection_);
}

std::optional<HotKeyHandle> X11HotKeyRegistrar::registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers,
                                                               std::uint32_t id)
{
    if (!connection_) return std::nullopt;
    const auto keys = resolve(keyCode, modifiers);
    if (!keys) return std::nullopt;
    for (const auto& [handle, held] : grabs_) {
        if (held.keycode == keys->keycode && held.state == keys->state) return std::nullopt;
    }
    if (!grab(*keys)) return std::nullopt;
    const HotKeyHandle handle = nextHandle_++;
    grabs_[handle] = Grab{keyCode, modifiers, id, keys->keycode, keys->state, false};
    return handle;
}

void X11HotKeyRegistrar::unregisterHotKey(HotKeyHandle handle)
{
    const auto found = grabs_.find(handle);
    if (found == grabs_.end()) return;
    ungrab(found->second, numLockMask_);
    grabs_.erase(found);
    sync();
}

std::optional<PhysicalKey> X11HotKeyRegistrar::keyAt(std::uint32_t nativeScanCode) const
{
    if (!symbols_ || nativeScanCode > 255) return std::nullopt;
    return VirtualKeys::keyForKeysym(xcb_key_symbols_get_keysym(symbols_, xcb_keycode_t(nativeScanCode), 0));
}

std::optional<X11HotKeyRegistrar::Resolved> X11HotKeyRegistrar::resolve(std::uint32_t keyCode,
                                                                         std::uint32_t modifiers) const
{
    const auto keysym = VirtualKeys::keysym(keyCode);
    if (!keysym || !symbols_) return std::nullopt;
    const Freed<xcb_keycode_t> keycodes{xcb_key_symbols_get_keycode(symbols_, *keysym)};
    if (!keycodes.pointer || keycodes.pointer[0] == XCB_NO_SYMBOL) return std::nullopt;
    std::uint16_t state = 0;
    if (modifiers & HotKeyModifiers::command) state |= XCB_MOD_MASK_CONTROL;
    if (modifiers & HotKeyModifiers::shift) state |= XCB_MOD_MASK_SHIFT;
    if (modifiers & HotKeyModifiers::option) state |= altMask_;
    if (modifiers & HotKeyModifiers::control) state |= superMask_;
    return Resolved{keycodes.pointer[0], state};
}

bool X11HotKeyRegistrar::grab(const Resolved& keys)
{
    // One grab per lock state, so Caps Lock and Num Lock do not hide the combination. Another client's
    // grab of any variant refuses the combination, and the variants already taken are given back.
    const std::array<std::uint16_t, 4> locks{0, XCB_MOD_MASK_LOCK, numLockMask_,
                                             std::uint16_t(XCB_MOD_MASK_LOCK | numLockMask_)};
    std::array<xcb_void_cookie_t, 4> cookies{};
    for (std::size_t index = 0; index < locks.size(); ++index) {
        cookies[index] = xcb_grab_key_checked(connection_, 0, root_, keys.state | locks[index], keys.keycode,
                                              XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    }
    std::array<bool, 4> taken{};
    bool refused = false;
    for (std::size_t index = 0; index < locks.size(); ++index) {
        const Freed<xcb_generic_error_t> error{xcb_request_check(connection_, cookies[index])};
        taken[index] = !error.pointer;
        refused = refused || error.pointer;
    }
    if (refused) {
        for (std::size_t index = 0; index < locks.size(); ++index) {
            if (taken[index]) xcb_ungrab_key(connection_, keys.keycode, root_, keys.state | locks[index]);
        }
        xcb_flush(connection_);
    }
    return !refused;
}

void X11HotKeyRegistrar::ungrab(const Grab& grab, std::uint16_t numLockMask)
{
    if (!grab.keycode) return;
    for (const std::uint16_t lock : {std::uint16_t(0), std::uint16_t(XCB_MOD_MASK_LOCK), numLockMask,
                                     std::uint16_t(XCB_MOD_MASK_LOCK | numLockMask)}) {
        xcb_ungrab_key(connection_, grab.keycode, root_, grab.state | lock);
    }
}

void X11HotKeyRegistrar::readKeyboardMapping()
{
    if (symbols_) xcb_key_symbols_free(symbols_);
    symbols_ = xcb_key_symbols_alloc(connection_);
    altMask_ = XCB_MOD_MASK_1;
    superMask_ = XCB_MOD_MASK_4;
    numLockMask_ = XCB_MOD_MASK_2;

    const Freed<xcb_get_modifier_mapping_reply_t> reply{
        xcb_get_modifier_mapping_reply(connection_, xcb_get_modifier_mapping(connection_), nullptr)};
    if (!reply.pointer) return;
    const xcb_keycode_t* keycodes = xcb_get_modifier_mapping_keycodes(reply.pointer);
    const int perModifier = reply.pointer->keycodes_per_modifier;
    std::uint16_t alt = 0, super = 0, lock = 0;
    // Shift, Lock and Control are fixed; Alt, Super and Num Lock sit on whichever of Mod1 to Mod5 holds them.
    for (int modifier = 3; modifier < 8; ++modifier) {
        for (int slot = 0; slot < perModifier; ++slot) {
            const xcb_keycode_t keycode = keycodes[modifier * perModifier + slot];
            if (!keycode) continue;
            for (int column = 0; column < 4; ++column) {
                const xcb_keysym_t keysym = xcb_key_symbols_get_keysym(symbols_, keycode, column);
                const auto bit = std::uint16_t(1u << modifier);
                if (keysym == altLeft || keysym == altRight) alt |= alt ? 0 : bit;
                if (keysym == superLeft || keysym == superRight) super |= super ? 0 : bit;
                if (keysym == numLock) lock |= lock ? 0 : bit;
            }
        }
    }
    if (alt) altMask_ = alt;
    if (super) superMask_ = super;
    if (lock) numLockMask_ = lock;
}

void X11HotKeyRegistrar::keyboardMappingChanged()
{
    // The server also reports a change when input switches to another keyboard with the same keys, as
    // each first press from a new device does. Only grabs whose keys really moved are redone: releasing
    // the others, even for a moment, would drop a press that arrives in between.
    const std::uint16_t oldNumLockMask = numLockMask_;
    readKeyboardMapping();
    std::vector<Grab*> moved;
    for (auto& [handle, held] : grabs_) {
        const auto keys = resolve(held.keyCode, held.modifiers);
        const bool same = keys && held.keycode == keys->keycode && held.state == keys->state
            && numLockMask_ == oldNumLockMask;
        if (same) continue;
        ungrab(held, oldNumLockMask);
        moved.push_back(&held);
    }
    for (Grab* held : moved) {
        const auto keys = resolve(held->keyCode, held->modifiers);
        const bool taken = keys && grab(*keys);
        held->keycode = taken ? keys->keycode : 0;
        held->state = taken ? keys->state : 0;
        held->held = false;
    }
    xcb_flush(connection_);
}

void X11HotKeyRegistrar::released(std::uint8_t keycode, std::uint32_t time)
{
    lastReleaseTime_ = time;
    lastReleaseKey_ = keycode;
    for (auto& [handle, held] : grabs_) {
        if (held.keycode == keycode) held.held = false;
    }
}

void X11HotKeyRegistrar::sync()
{
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

bool X11HotKeyRegistrar::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const std::uint8_t type = event->response_type & 0x7f;

    if (type == XCB_MAPPING_NOTIFY
        || (xkbEvent_ && type == xkbEvent_
            && (event->pad0 == xkbNewKeyboardNotify || event->pad0 == xkbMapNotify))) {
        keyboardMappingChanged();
        return false;
    }
    if (type == XCB_GE_GENERIC) {
        const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event);
        if (!inputExtension_ || generic->extension != inputExtension_ || generic->event_type != XCB_INPUT_RAW_KEY_RELEASE) {
            return false;
        }
        const auto* raw = reinterpret_cast<const xcb_input_raw_key_release_event_t*>(event);
        if (raw->detail <= 255) released(std::uint8_t(raw->detail), raw->time);
        return true;
    }
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE) return false;
    // A press of a taken combination reaches one of Vesk's own windows instead of the root only while
    // Vesk holds the whole keyboard (an overlay's grab): it is still the shortcut, and so is its release.
    const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);

    if (type == XCB_KEY_RELEASE) {
        released(key->detail, key->time);
        return false;
    }
    const std::uint16_t state = key->state
        & (XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | altMask_ | superMask_);
    for (auto& [handle, held] : grabs_) {
        if (held.keycode != key->detail || held.state != state) continue;
        // Auto-repeat: a press while the key is down, or one stamped with the time of the release
        // just before it.
        const bool repeat = held.held || (key->detail == lastReleaseKey_ && key->time == lastReleaseTime_);
        held.held = true;
        if (!repeat) Q_EMIT pressed(held.id);
        return true;
    }
    return false;
}

} // namespace vesk
