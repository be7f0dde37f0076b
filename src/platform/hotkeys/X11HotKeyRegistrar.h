#pragma once

#include "platform/hotkeys/HotKeyRegistrar.h"

#include <QAbstractNativeEventFilter>

#include <map>

struct xcb_connection_t;
struct _XCBKeySymbols;

namespace vesk {

// Hot keys as passive key grabs on the root window, over Qt's own X connection. Each combination is
// grabbed once per state of Caps Lock and Num Lock; presses arrive through a native event filter.
class X11HotKeyRegistrar : public HotKeyRegistrar, public QAbstractNativeEventFilter {
public:
    X11HotKeyRegistrar();
    ~X11HotKeyRegistrar() override;

    std::optional<QString> unavailableReason() const override;
    void install() override;
    std::optional<HotKeyHandle> registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers,
                                               std::uint32_t id) override;
    void unregisterHotKey(HotKeyHandle handle) override;
    std::optional<PhysicalKey> keyAt(std::uint32_t nativeScanCode) const override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    struct Grab {
        std::uint32_t keyCode = 0;
        std::uint32_t modifiers = 0;
        std::uint32_t id = 0;
        std::uint8_t keycode = 0; // 0 while the key is missing from the keyboard mapping
        std::uint16_t state = 0;
        bool held = false;
    };

    struct Resolved {
        std::uint8_t keycode;
        std::uint16_t state;
    };

    std::optional<Resolved> resolve(std::uint32_t keyCode, std::uint32_t modifiers) const;
    bool grab(const Resolved& keys);
    void ungrab(const Grab& grab, std::uint16_t numLockMask);
    // Returns once the server has carried out every request sent so far.
    void sync();
    void readKeyboardMapping();
    void keyboardMappingChanged();
    void released(std::uint8_t keycode, std::uint32_t time);

    xcb_connection_t* connection_ = nullptr;
    std::uint32_t root_ = 0;
    _XCBKeySymbols* symbols_ = nullptr;
    std::uint8_t xkbEvent_ = 0;
    std::uint8_t inputExtension_ = 0;
    std::uint16_t altMask_ = 0;
    std::uint16_t superMask_ = 0;
    std::uint16_t numLockMask_ = 0;
    bool installed_ = false;
    std::map<HotKeyHandle, Grab> grabs_;
    HotKeyHandle nextHandle_ = 1;
    std::uint32_t lastReleaseTime_ = 0;
    std::uint8_t lastReleaseKey_ = 0;
};

} // namespace vesk
