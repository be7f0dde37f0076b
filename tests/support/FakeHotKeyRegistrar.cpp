/*
 * Keeps hot keys in a map from handle to keys and id, without asking the system. Registering and
 * pressing both look the keys up through idOf, so a combination can be pressed only while its
 * entry is in the map.
 */
#include "support/FakeHotKeyRegistrar.h"

#include "platform/hotkeys/VirtualKeys.h"

namespace vesk::test {

FakeHotKeyRegistrar::FakeHotKeyRegistrar()
    : keysyms{{38, 'a'}, {24, 'q'}, {10, '1'}, {13, '4'}, {27, 'r'}, {65, ' '}, {23, 0xff09}, {36, 0xff0d},
              {9, 0xff1b}, {113, 0xff51}, {71, 0xffc2}, {191, 0x1008ff14}}
{
}

std::optional<HotKeyHandle> FakeHotKeyRegistrar::registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers,
                                                                std::uint32_t id)
{
    const Keys keys{keyCode, modifiers};
    // Ids must not be 0, because idOf returns 0 for keys that have no entry.
    if (takenByOthers.contains(keys) || isRegistered(keys)) return std::nullopt;
    registered[next] = Entry{keys, id};
    // Handles count up from 1 and are not reused after an entry is removed.
    return next++;
}

void FakeHotKeyRegistrar::unregisterHotKey(HotKeyHandle handle)
{
    registered.erase(handle);
    // Counts the call even when the handle is unknown and erase removes nothing.
    ++unregistrations;
}

std::optional<PhysicalKey> FakeHotKeyRegistrar::keyAt(std::uint32_t nativeScanCode) const
{
    const auto found = keysyms.find(nativeScanCode);
    if (found == keysyms.end()) return std::nullopt;
    return VirtualKeys::keyForKeysym(found->second);
}

bool FakeHotKeyRegistrar::isRegistered(Keys keys) const
{
    return idOf(keys) != 0;
}

std::uint32_t FakeHotKeyRegistrar::idOf(Keys keys) const
{
    for (const auto& [handle, entry] : registered) {
        if (entry.keys == keys) return entry.id;
    }
    return 0;
}

bool FakeHotKeyRegistrar::press(Keys keys)
{
    const std::uint32_t id = idOf(keys);
    if (id) Q_EMIT pressed(id);
    return id != 0;
}

} // namespace vesk::test
