#pragma once

#include <QObject>
#include <QString>

#include <cstdint>
#include <optional>

namespace vesk {

// A key as the keyboard mapping places it: its virtual key code (the code a stored shortcut keeps) and the
// text it shows without modifiers (its character, or its name for a key without one).
struct PhysicalKey {
    std::uint32_t keyCode = 0;
    QString text;

    bool operator==(const PhysicalKey&) const = default;
};

using HotKeyHandle = std::uint64_t;

// Bits of the stored modifier mask. Command is Ctrl, Control is Super, Option is Alt.
namespace HotKeyModifiers {
constexpr std::uint32_t command = 256;
constexpr std::uint32_t shift = 512;
constexpr std::uint32_t option = 2048;
constexpr std::uint32_t control = 4096;
} // namespace HotKeyModifiers

// System-wide hot keys: combinations taken for this process whatever window has the focus. Combinations
// are given in their stored form (virtual key code, modifier mask of CaptureShortcut). Main thread only.
class HotKeyRegistrar : public QObject {
    Q_OBJECT

public:
    // A sentence saying why global shortcuts cannot work in this session; none when they can.
    virtual std::optional<QString> unavailableReason() const = 0;

    // Starts delivering presses of registered combinations through pressed(). Calling it again does nothing.
    virtual void install() = 0;

    // Takes the combination under the given id. None when the system refuses it: another client holds it,
    // this process holds it already, or the key is not on the keyboard.
    virtual std::optional<HotKeyHandle> registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers,
                                                       std::uint32_t id) = 0;
    virtual void unregisterHotKey(HotKeyHandle handle) = 0;

    // The key at a native scan code of a key event; none for a key without a virtual key code.
    virtual std::optional<PhysicalKey> keyAt(std::uint32_t nativeScanCode) const = 0;

Q_SIGNALS:
    // A registered combination was pressed (once per press, never for auto-repeat).
    void pressed(std::uint32_t id);
};

} // namespace vesk
