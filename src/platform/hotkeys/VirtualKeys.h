#pragma once

#include "platform/hotkeys/HotKeyRegistrar.h"

#include <cstdint>
#include <optional>

namespace vesk::VirtualKeys {

// Stored shortcuts name keys by virtual key code, the code of the key that carries the symbol on a US
// layout. They reach the X server through that symbol (a keysym), so any keymap finds the key.
std::optional<std::uint32_t> keysym(std::uint32_t keyCode);

// The key whose unmodified symbol is the given keysym; none for a symbol without a virtual key code.
std::optional<PhysicalKey> keyForKeysym(std::uint32_t keysym);

} // namespace vesk::VirtualKeys
