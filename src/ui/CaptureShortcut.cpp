/*
 * Turns a key press into a storable shortcut, and a stored shortcut into the texts that show it.
 * Each direction has its own table: one picks the label to store by key code, the other swaps a
 * stored glyph for a readable name.
 */
#include "ui/CaptureShortcut.h"

#include "platform/Platform.h"
#include "platform/hotkeys/HotKeyRegistrar.h"

#include <QKeyEvent>

namespace vesk {

namespace {

// Labels stored for keys whose characters say nothing, by virtual key code.
struct StoredLabel {
    std::uint32_t keyCode;
    const char* label;
};
constexpr StoredLabel storedLabels[] = {
    {36, "↩"}, {48, "⇥"}, {49, "Space"}, {51, "⌫"}, {123, "←"}, {124, "→"}, {125, "↓"}, {126, "↑"},
};

// Stored labels drawn as key glyphs are shown by their Linux key names.
struct ShownName {
    const char* label;
    const char* name;
};
// "Space" is stored as a word already, so it needs no entry and is shown unchanged.
constexpr ShownName shownNames[] = {
    {"↩", "Return"}, {"⇥", "Tab"}, {"⌫", "Backspace"}, {"←", "Left"}, {"→", "Right"}, {"↓", "Down"}, {"↑", "Up"},
};

} // namespace

QStringList CaptureShortcut::displayKeys() const
{
    QStringList keys;
    // The order of these tests is the order on screen, whatever was pressed first: Ctrl, Alt,
    // Shift, Super, key.
    if (modifiers & command) keys << QStringLiteral("Ctrl");
    if (modifiers & option) keys << QStringLiteral("Alt");
    if (modifiers & shift) keys << QStringLiteral("Shift");
    if (modifiers & control) keys << QStringLiteral("Super");
    QString shown = key;
    for (const auto& entry : shownNames) {
        if (key == QString::fromUtf8(entry.label)) shown = QString::fromLatin1(entry.name);
    }
    keys << shown;
    return keys;
}

std::optional<CaptureShortcut> CaptureShortcut::from(const QKeyEvent& event)
{
    const Qt::KeyboardModifiers flags = event.modifiers();
    // Shift alone is not enough: Shift+A gives none, Ctrl+Shift+A passes.
    if (!(flags & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier))) return std::nullopt;
    std::uint32_t mask = 0;
    if (flags & Qt::ControlModifier) mask |= command;
    if (flags & Qt::ShiftModifier) mask |= shift;
    if (flags & Qt::AltModifier) mask |= option;
    if (flags & Qt::MetaModifier) mask |= control;

    // The key is found by scan code, not by the event's text, which held modifiers can change.
    const auto physical = Platform::hotKeys().keyAt(event.nativeScanCode());
    if (!physical) return std::nullopt;
    QString label = physical->text.toUpper();
    for (const auto& entry : storedLabels) {
        if (entry.keyCode == physical->keyCode) label = QString::fromUtf8(entry.label);
    }
    // Checked after the table, so a key without text is still accepted when the table labels it.
    if (label.isEmpty()) return std::nullopt;
    return CaptureShortcut{physical->keyCode, mask, label};
}

} // namespace vesk
