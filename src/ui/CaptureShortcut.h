#pragma once

#include "platform/hotkeys/HotKeyRegistrar.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

class QKeyEvent;

namespace vesk {

// One key combination of a global shortcut, in its stored form: a virtual key code that names the key
// whatever the layout, a modifier mask, and the label printed for the key. Equal when all three are.
struct CaptureShortcut {
    static constexpr std::uint32_t command = HotKeyModifiers::command;
    static constexpr std::uint32_t shift = HotKeyModifiers::shift;
    static constexpr std::uint32_t option = HotKeyModifiers::option;
    static constexpr std::uint32_t control = HotKeyModifiers::control;

    std::uint32_t keyCode = 0;
    std::uint32_t modifiers = 0;
    QString key;

    bool operator==(const CaptureShortcut&) const = default;

    // Same key and modifiers, whatever the labels.
    bool sameKeys(const CaptureShortcut& other) const
    {
        return keyCode == other.keyCode && modifiers == other.modifiers;
    }

    // The texts that show the combination: the modifiers by their key names, then the key. The one
    // place where shortcut labels are rendered.
    QStringList displayKeys() const;

    // The combination a key press describes; none without Ctrl, Super or Alt, or for a key that has no
    // virtual key code or label.
    static std::optional<CaptureShortcut> from(const QKeyEvent& event);
};

} // namespace vesk
