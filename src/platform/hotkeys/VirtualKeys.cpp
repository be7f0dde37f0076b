/*
 * Translates between stored virtual key codes and X keysyms through one constant table, searched
 * linearly in both directions. X11HotKeyRegistrar goes from code to keysym when it resolves a
 * combination to grab, and from keysym back to code and display text when it describes a pressed
 * key. Both lookups read the same rows, so a key found one way maps back the other way.
 */
#include "platform/hotkeys/VirtualKeys.h"

namespace vesk::VirtualKeys {

namespace {

// A row without a name needs a keysym that equals its character's code, because keyForKeysym turns
// that number straight into the text.
struct Entry {
    std::uint32_t keyCode;
    std::uint32_t keysym;
    const char* name; // for keys whose symbol is not a character
};

// Virtual key codes of the US layout and the X keysyms of their unshifted symbols.
constexpr Entry entries[] = {
    {0, 'a', nullptr}, {1, 's', nullptr}, {2, 'd', nullptr}, {3, 'f', nullptr}, {4, 'h', nullptr},
    {5, 'g', nullptr}, {6, 'z', nullptr}, {7, 'x', nullptr}, {8, 'c', nullptr}, {9, 'v', nullptr},
    {11, 'b', nullptr}, {12, 'q', nullptr}, {13, 'w', nullptr}, {14, 'e', nullptr}, {15, 'r', nullptr},
    {16, 'y', nullptr}, {17, 't', nullptr}, {18, '1', nullptr}, {19, '2', nullptr}, {20, '3', nullptr},
    {21, '4', nullptr}, {22, '6', nullptr}, {23, '5', nullptr}, {24, '=', nullptr}, {25, '9', nullptr},
    {26, '7', nullptr}, {27, '-', nullptr}, {28, '8', nullptr}, {29, '0', nullptr}, {30, ']', nullptr},
    {31, 'o', nullptr}, {32, 'u', nullptr}, {33, '[', nullptr}, {34, 'i', nullptr}, {35, 'p', nullptr},
    {37, 'l', nullptr}, {38, 'j', nullptr}, {39, '\'', nullptr}, {40, 'k', nullptr}, {41, ';', nullptr},
    {42, '\\', nullptr}, {43, ',', nullptr}, {44, '/', nullptr}, {45, 'n', nullptr}, {46, 'm', nullptr},
    {47, '.', nullptr}, {49, ' ', "Space"}, {50, '`', nullptr},
    {36, 0xff0d, "Return"}, {48, 0xff09, "Tab"}, {51, 0xff08, "Backspace"}, {53, 0xff1b, "Esc"},
    {114, 0xff63, "Ins"}, {115, 0xff50, "Home"}, {116, 0xff55, "PgUp"}, {117, 0xffff, "Del"},
    {119, 0xff57, "End"}, {121, 0xff56, "PgDown"},
    {123, 0xff51, "Left"}, {124, 0xff53, "Right"}, {125, 0xff54, "Down"}, {126, 0xff52, "Up"},
    {122, 0xffbe, "F1"}, {120, 0xffbf, "F2"}, {99, 0xffc0, "F3"}, {118, 0xffc1, "F4"}, {96, 0xffc2, "F5"},
    {97, 0xffc3, "F6"}, {98, 0xffc4, "F7"}, {100, 0xffc5, "F8"}, {101, 0xffc6, "F9"}, {109, 0xffc7, "F10"},
    {103, 0xffc8, "F11"}, {111, 0xffc9, "F12"}, {105, 0xffca, "F13"}, {107, 0xffcb, "F14"},
    {113, 0xffcc, "F15"}, {106, 0xffcd, "F16"}, {64, 0xffce, "F17"}, {79, 0xffcf, "F18"}, {80, 0xffd0, "F19"},
    {90, 0xffd1, "F20"},
};

} // namespace

// Key code 0 is a real key (the one for 'a'), so a missing entry is reported as nullopt, not as
// zero.
std::optional<std::uint32_t> keysym(std::uint32_t keyCode)
{
    for (const auto& entry : entries) {
        if (entry.keyCode == keyCode) return entry.keysym;
    }
    return std::nullopt;
}

std::optional<PhysicalKey> keyForKeysym(std::uint32_t keysym)
{
    // The table holds only lower-case letters: 'A' (65) becomes 'a' (97) and finds key code 0,
    // with the text "a".
    if (keysym >= 'A' && keysym <= 'Z') keysym += 'a' - 'A';
    for (const auto& entry : entries) {
        if (entry.keysym != keysym) continue;
        // The name wins over the character, so Space shows as a word and not as a blank.
        const QString text = entry.name ? QString::fromLatin1(entry.name) : QString(QChar(char16_t(keysym)));
        return PhysicalKey{entry.keyCode, text};
    }
    return std::nullopt;
}

} // namespace vesk::VirtualKeys
