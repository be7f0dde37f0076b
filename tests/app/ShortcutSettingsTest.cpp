// The Shortcuts page and its key recorder on the offscreen platform.
#include "DefaultShortcutModifiers.h"
#include "app/ShortcutManager.h"
#include "app/ShortcutSettings.h"
#include "platform/Platform.h"
#include "platform/UserDefaults.h"
#include "support/FakeHotKeyRegistrar.h"
#include "support/FocusVisibility.h"
#include "ui/ShortcutButton.h"
#include "ui/Theme.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace vesk;

namespace {


// Puts a real Shortcuts page over a real manager and a fake registrar, inside a shown window.
// Tests click a row's recorder to make it listen, send keys to whatever has the focus, then check
// the page, the manager's map and the registrar's count. The line edit is there to take the focus
// away. The window is declared after the manager, so the page is destroyed before the manager it
// was given.
class ShortcutSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Platform::setHotKeys(registrar);
        // Installed before the page is built, so every test starts with the seven default hot keys
        // registered.
        shortcuts.install();
        auto* layout = new QVBoxLayout(&window);
        // The window owns the page and the line edit; the fixture's pointers only refer to them.
        settings = new ShortcutSettings(shortcuts, &window);
        other = new QLineEdit(&window);
        layout->addWidget(settings);
        layout->addWidget(other);
        window.show();
        window.activateWindow();
        // Without an active window there is no focus widget for type() to send keys to. A failure
        // here keeps the test body from running.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // A key press as the X server reports it, with the key's scan code.
    void type(Qt::Key key, Qt::KeyboardModifiers modifiers, quint32 scanCode)
    {
        // The scan code is the fourth argument. The recorder's key code comes from it: 38 is saved
        // as key code 0, and 24 as 12.
        QKeyEvent press(QEvent::KeyPress, key, modifiers, scanCode, 0, 0);
        QApplication::sendEvent(QApplication::focusWidget(), &press);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers, scanCode, 0, 0);
        // The focus is looked up again, so the release goes wherever the press left it.
        QApplication::sendEvent(QApplication::focusWidget(), &release);
    }

    // After this the recorder listens and the hot keys are suspended, until a combination is
    // taken, Escape is pressed or the focus is lost.
    ShortcutButton* listen(CaptureAction action)
    {
        auto* button = settings->recorder(action);
        QTest::mouseClick(button, Qt::LeftButton);
        return button;
    }

    // The folder comes first because the defaults file is placed in it, and the manager below
    // needs both the defaults and the registrar already built.
    QTemporaryDir folder;
    UserDefaults defaults{folder.filePath(QStringLiteral("defaults.json"))};
    std::shared_ptr<test::FakeHotKeyRegistrar> registrar = std::make_shared<test::FakeHotKeyRegistrar>();
    ShortcutManager shortcuts{defaults, *registrar};
    QWidget window;
    ShortcutSettings* settings = nullptr;
    QLineEdit* other = nullptr;
};

} // namespace

TEST_F(ShortcutSettingsTest, RowsShowTheAssignment)
{
    EXPECT_EQ(settings->recorder(CaptureAction::area)->accessibleValue(), "Ctrl Shift Super 4");
    EXPECT_EQ(settings->recorder(CaptureAction::area)->accessibleName(), "Shortcut for Capture area");
    EXPECT_TRUE(settings->removeButton(CaptureAction::area)->isVisible());

    // Unassigned: no visible remove button, and it takes no clicks, but the row keeps its room.
    auto* remove = settings->removeButton(CaptureAction::repeatArea);
    EXPECT_EQ(settings->recorder(CaptureAction::repeatArea)->accessibleValue(), "Not assigned");
    EXPECT_FALSE(remove->isVisible());
    EXPECT_FALSE(remove->isEnabled());
    EXPECT_EQ(remove->accessibleName(), "Remove shortcut for Repeat last area");
    EXPECT_EQ(remove->toolTip(), "Remove shortcut");
    // Equal positions show that the invisible remove button still takes up its space; otherwise
    // this recorder would shift out of line with the others.
    EXPECT_EQ(settings->recorder(CaptureAction::repeatArea)->x(), settings->recorder(CaptureAction::area)->x());
    EXPECT_EQ(settings->messageLabel()->text(), shortcuts.message());
}

TEST_F(ShortcutSettingsTest, EscapeKeepsTheCombinationAndResumesHotKeys)
{
    auto* button = listen(CaptureAction::area);
    ASSERT_TRUE(button->listening());
    EXPECT_EQ(button->accessibleValue(), "Press shortcut");
    EXPECT_EQ(registrar->count(), 0u) << "hot keys are suspended while listening";
    EXPECT_EQ(QWidget::keyboardGrabber(), button) << "keys another program holds must reach the recorder too";

    // Ctrl is held on purpose: Escape cancels even with a modifier that would make another key
    // recordable.
    type(Qt::Key_Escape, Qt::ControlModifier, 9);
    EXPECT_FALSE(button->listening());
    EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);
    EXPECT_EQ(registrar->count(), 7u);
    EXPECT_EQ(shortcuts.value(CaptureAction::area), (CaptureShortcut{21, test::defaultModifiers, QStringLiteral("4")}));
}

TEST_F(ShortcutSettingsTest, KeysWithoutCtrlSuperOrAltAskForOne)
{
    auto* button = listen(CaptureAction::repeatArea);
    // Shift alone is not enough, so the key is turned down and the button goes on listening with a
    // hint.
    type(Qt::Key_A, Qt::ShiftModifier, 38);
    EXPECT_TRUE(button->listening());
    EXPECT_EQ(button->hint(), "Include Ctrl, Super, or Alt");
    EXPECT_EQ(button->accessibleValue(), "Include Ctrl, Super, or Alt");

    // Tab does not move the focus: it is a key without a modifier. A modifier alone is no key at all.
    type(Qt::Key_Tab, Qt::NoModifier, 23);
    type(Qt::Key_Control, Qt::ControlModifier, 37);
    EXPECT_EQ(QApplication::focusWidget(), button);
    EXPECT_TRUE(button->listening());
    // Failed attempts must not bring the hot keys back while the button still listens.
    EXPECT_EQ(registrar->count(), 0u);

    type(Qt::Key_A, Qt::ControlModifier | Qt::MetaModifier, 38);
    EXPECT_FALSE(button->listening());
    // Ctrl is 256 and Super 4096. Key code 0 is a complete answer here, not a missing one.
    EXPECT_EQ(shortcuts.value(CaptureAction::repeatArea), (CaptureShortcut{0, 256 | 4096, QStringLiteral("A")}));
    EXPECT_EQ(settings->rowMessageLabel(CaptureAction::repeatArea)->text(), "Shortcut saved. It works across your computer.");
    EXPECT_EQ(button->accessibleValue(), "Ctrl Super A");
    // The action had no combination before, so the seven defaults become eight.
    EXPECT_EQ(registrar->count(), 8u);
    EXPECT_TRUE(settings->removeButton(CaptureAction::repeatArea)->isVisible());
}

TEST_F(ShortcutSettingsTest, ApplicationShortcutsAreRecordedInsteadOfRun)
{
    QAction quit(&window);
    quit.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    // With this context the action would run from any window of the application, so the recorder
    // has to claim the keys before it.
    quit.setShortcutContext(Qt::ApplicationShortcut);
    window.addAction(&quit);
    QSignalSpy triggered(&quit, &QAction::triggered);

    auto* button = listen(CaptureAction::window);
    // keyClick takes Qt's normal route for key presses, where shortcuts are matched, but it
    // carries no scan code. So it shows that quit stays quiet, and the button goes on listening.
    QTest::keyClick(button, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(triggered.count(), 0);
    EXPECT_TRUE(button->listening());

    // The same keys with scan code 24 can be saved, as key code 12.
    type(Qt::Key_Q, Qt::ControlModifier, 24);
    EXPECT_EQ(triggered.count(), 0);
    EXPECT_EQ(shortcuts.value(CaptureAction::window), (CaptureShortcut{12, 256, QStringLiteral("Q")}));
}

TEST_F(ShortcutSettingsTest, ACombinationOfAnotherActionIsRefused)
{
    // Its own hot key reaches the button because hot keys are suspended; another action's is refused.
    auto* button = listen(CaptureAction::area);
    // Scan code 10 is the "1" key, which with these modifiers is all-in-one's default.
    type(Qt::Key_1, Qt::ControlModifier | Qt::ShiftModifier | Qt::MetaModifier, 10);
    // The refusal stands right under the row, not at the foot of the page.
    QLabel* answer = settings->rowMessageLabel(CaptureAction::area);
    EXPECT_EQ(answer->text(), "That shortcut already belongs to another Vesk action.");
    EXPECT_TRUE(answer->isVisible());
    // Both positions are mapped to the page's coordinates, since the label and the button need not
    // share a parent. The answer may start at most 24 pixels below the row.
    const int rowBottom = button->mapTo(settings, QPoint(0, button->height())).y();
    EXPECT_GE(answer->mapTo(settings, QPoint(0, 0)).y(), rowBottom);
    EXPECT_LE(answer->mapTo(settings, QPoint(0, 0)).y(), rowBottom + 24);
    // Only one place speaks at a time: the foot of the page is empty while a row holds the answer.
    EXPECT_TRUE(settings->messageLabel()->text().isEmpty());
    EXPECT_EQ(button->accessibleValue(), "Ctrl Shift Super 4");
    // A refusal ends the recording too, so all seven hot keys are back.
    EXPECT_EQ(registrar->count(), 7u);

    QTest::mouseClick(settings->removeButton(CaptureAction::record), Qt::LeftButton);
    EXPECT_FALSE(answer->isVisible()) << "the answer moves with the row changed last";
    EXPECT_TRUE(settings->rowMessageLabel(CaptureAction::record)->isVisible());
    listen(CaptureAction::area);
    // These are area's own keys, for which the manager's set() returns true and leaves its message
    // alone. The row must still answer "saved" rather than repeat the removal message of the
    // record row.
    type(Qt::Key_4, Qt::ControlModifier | Qt::ShiftModifier | Qt::MetaModifier, 13);
    EXPECT_EQ(answer->text(), "Shortcut saved. It works across your computer.");
}

TEST_F(ShortcutSettingsTest, TheKeyboardFocusShowsOnEveryControlInBothAppearances)
{
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        // The scheme and the palette are set separately, and both must change for the controls to
        // be drawn in the new appearance.
        Theme::setScheme(&window, scheme);
        window.setPalette(Theme::palette(scheme));
        const QStringList unseen = test::controlsWithoutVisibleFocus(&window);
        EXPECT_TRUE(unseen.isEmpty()) << unseen.join(QLatin1Char('\n')).toStdString();
    }
}

TEST_F(ShortcutSettingsTest, LosingTheFocusEndsListening)
{
    auto* button = listen(CaptureAction::text);
    other->setFocus();
    EXPECT_FALSE(button->listening());
    // If listening did not end with the focus, the global shortcuts would stay suspended after the
    // user had moved on.
    EXPECT_EQ(registrar->count(), 7u);

    listen(CaptureAction::text);
    // Hiding the window must end it as well, although no other control was given the focus.
    window.hide();
    EXPECT_FALSE(button->listening());
    EXPECT_EQ(registrar->count(), 7u);
}

TEST_F(ShortcutSettingsTest, RemoveAndRestore)
{
    QTest::mouseClick(settings->removeButton(CaptureAction::record), Qt::LeftButton);
    EXPECT_FALSE(shortcuts.value(CaptureAction::record));
    EXPECT_EQ(settings->rowMessageLabel(CaptureAction::record)->text(), "Shortcut removed. The action is still in the menu bar.");
    EXPECT_FALSE(settings->removeButton(CaptureAction::record)->isVisible());

    QTest::mouseClick(settings->restoreButton(), Qt::LeftButton);
    EXPECT_EQ(shortcuts.values(), ShortcutManager::defaults());
    EXPECT_EQ(settings->recorder(CaptureAction::record)->accessibleValue(), "Ctrl Shift Super R");
}

TEST(ShortcutButtonTest, KeyCaps)
{
    // The expected widths come from the same metrics that are passed in, so the test does not
    // depend on the installed font.
    const QFontMetricsF metrics{QFont()};
    const QStringList keys{"Ctrl", "Alt", "Shift", "Super", "Space"};
    const auto caps = ShortcutButton::keyCaps(keys, metrics, QSizeF(300, 34));
    ASSERT_EQ(caps.size(), 5);
    // A cap is as wide as its text plus 10, but never narrower than 22.
    EXPECT_DOUBLE_EQ(caps[4].width(), metrics.horizontalAdvance(QStringLiteral("Space")) + 10);
    for (qsizetype index = 0; index < caps.size(); ++index) {
        EXPECT_GE(caps[index].width(), 22);
        EXPECT_DOUBLE_EQ(caps[index].height(), 22);
        // Caps 22 high in an area 34 high leave 12, so 6 above and 6 below.
        EXPECT_DOUBLE_EQ(caps[index].top(), 6);
        if (index) { EXPECT_DOUBLE_EQ(caps[index].left(), caps[index - 1].right() + 4); }
    }
    // The left margin must equal the right one. The tolerance absorbs the rounding from adding up
    // the text widths.
    EXPECT_NEAR(caps.first().left(), 300 - caps.last().right(), 1e-9) << "the row is centred";

    const auto narrow = ShortcutButton::keyCaps({"1"}, metrics, QSizeF(164, 34));
    // "1" plus 10 falls short of 22, so the minimum width applies.
    EXPECT_DOUBLE_EQ(narrow[0].width(), 22);
}
