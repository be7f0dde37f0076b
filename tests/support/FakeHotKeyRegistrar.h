#pragma once

#include "platform/hotkeys/HotKeyRegistrar.h"

#include <map>
#include <set>
#include <utility>

namespace vesk::test {

// Hot keys held in memory. Combinations in takenByOthers are refused as if another client held them; a
// second registration of the same keys is refused as the system does. Scan codes follow a US keymap.
class FakeHotKeyRegistrar : public HotKeyRegistrar {
public:
    using Keys = std::pair<std::uint32_t, std::uint32_t>; // virtual key code, modifier mask

    FakeHotKeyRegistrar();

    std::optional<QString> unavailableReason() const override { return unavailable; }
    void install() override { ++installs; }
    std::optional<HotKeyHandle> registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers,
                                               std::uint32_t id) override;
    void unregisterHotKey(HotKeyHandle handle) override;
    std::optional<PhysicalKey> keyAt(std::uint32_t nativeScanCode) const override;

    bool isRegistered(Keys keys) const;
    // The hot-key id registered for the keys, or 0.
    std::uint32_t idOf(Keys keys) const;
    std::size_t count() const { return registered.size(); }
    // Presses the keys: emits pressed() when they are registered.
    bool press(Keys keys);

    std::set<Keys> takenByOthers;
    std::optional<QString> unavailable;
    std::map<std::uint32_t, std::uint32_t> keysyms; // native scan code -> unmodified keysym
    int installs = 0;
    int unregistrations = 0;

private:
    struct Entry {
        Keys keys;
        std::uint32_t id;
    };
    std::map<HotKeyHandle, Entry> registered;
    HotKeyHandle next = 1;
};

} // namespace vesk::test
