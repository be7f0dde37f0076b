// Key combinations: the keys they show and what a key press records.
#include "platform/Platform.h"
#include "support/FakeHotKeyRegistrar.h"
#include "ui/CaptureShortcut.h"

#include <QKeyEvent>

#include <gtest/gtest.h>

using namespace vesk;

namespace {

// Checks how a key combination is shown and how it is made from a key press. A CaptureShortcut
// holds a key code, a modifier mask and a label; the key code is a different number from the
// event's scan code. displayKeys turns a stored combination into key names, and
// CaptureShortcut::from turns an event built by press into a combination, or into none when it is
// not usable.
QKeyEvent press(Qt::Key key, Qt::KeyboardModifiers modifiers, quint32 scanCode, const QString& text = {})
{
    return QKeyEvent(QEvent::KeyPress, key, modifiers, scanCode, 0, 0, text);
}

} // namespace

TEST(CaptureShortcutTest, DisplayKeysUseLinuxKeyNames)
{
    // 4864 is 256 + 512 + 4096, which show as Ctrl, Shift and Super.
    EXPECT_EQ((CaptureShortcut{21, 4864, QStringLiteral("4")}.displayKeys()),
              (QStringList{"Ctrl", "Shift", "Super", "4"}));
    // The names keep a fixed order that is not the order of the bits: Alt (2048) comes before
    // Shift (512).
    EXPECT_EQ((CaptureShortcut{36, 256 | 512 | 2048 | 4096, QStringLiteral("↩")}.displayKeys()),
              (QStringList{"Ctrl", "Alt", "Shift", "Super", "Return"}));
    EXPECT_EQ((CaptureShortcut{49, 2048, QStringLiteral("Space")}.displayKeys()), (QStringList{"Alt", "Space"}));
}

TEST(CaptureShortcutTest, FromKeyPress)
{
    Platform::setHotKeys(std::make_shared<test::FakeHotKeyRegistrar>());
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        quint32 scanCode;
        std::optional<CaptureShortcut> expected;
    };
    // The key code follows the scan code and not the Qt key: scan code 13 gives 21 and the label
    // "4" though Qt reports a dollar sign. The keypad flag on the arrow is dropped from the mask.
    const Case cases[] = {
        {"shift alone is not enough", Qt::Key_A, Qt::ShiftModifier, 38, std::nullopt},
        {"no modifier", Qt::Key_Tab, Qt::NoModifier, 23, std::nullopt},
        {"Ctrl+Super+a is upper-cased", Qt::Key_A, Qt::ControlModifier | Qt::MetaModifier, 38,
         CaptureShortcut{0, 256 | 4096, QStringLiteral("A")}},
        {"Alt+Space", Qt::Key_Space, Qt::AltModifier, 65, CaptureShortcut{49, 2048, QStringLiteral("Space")}},
        {"Shift does not change the label of 4", Qt::Key_Dollar, Qt::ControlModifier | Qt::ShiftModifier, 13,
         CaptureShortcut{21, 256 | 512, QStringLiteral("4")}},
        {"Return keeps its stored glyph", Qt::Key_Return, Qt::ControlModifier, 36,
         CaptureShortcut{36, 256, QStringLiteral("↩")}},
        {"Left arrow", Qt::Key_Left, Qt::AltModifier | Qt::KeypadModifier, 113,
         CaptureShortcut{123, 2048, QStringLiteral("←")}},
        {"a key without a character takes its name", Qt::Key_F5, Qt::ControlModifier, 71,
         CaptureShortcut{96, 256, QStringLiteral("F5")}},
        {"a key with no virtual key code", Qt::Key_LaunchMail, Qt::ControlModifier, 191, std::nullopt},
        {"a key the keymap does not know", Qt::Key_A, Qt::ControlModifier, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The events carry no text, so a label such as "A" or "4" cannot come from the event's
        // text.
        EXPECT_EQ(CaptureShortcut::from(press(c.key, c.modifiers, c.scanCode)), c.expected);
    }
}
