#pragma once

#include <cstdint>

namespace vesk::test {

// Control + Shift + Command in the stored shortcut form: the modifiers of every default shortcut.
inline constexpr std::uint32_t defaultModifiers = 4864;

} // namespace vesk::test
