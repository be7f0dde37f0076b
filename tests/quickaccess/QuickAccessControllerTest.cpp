/*
 * Drives the quick access controller through its fixture and checks what each action leaves
 * behind: notices, the selected capture, the preview, the panel window, and the recorded use of
 * clipboard, desktop, file panels and pins. Tests usually create captures on disk, hand them to
 * the model with setItems, then call show or perform, or send real key events to the panel.
 * Picture copies and saves finish later, so those checks wait with eventually, while other results
 * are read straight after the call. Tests that need a save still in flight hold the thread pool
 * until they have acted on it.
 */
#include "QuickAccessFixture.h"

#include "library/Files.h"
#include "quickaccess/QuickAccessPanel.h"
#include "support/Eventually.h"
#include "support/FocusVisibility.h"
#include "support/HeldThreadPool.h"
#include "ui/AppInterface.h"

#include <QApplication>
#include <QFile>
#include <QScreen>
#include <QTest>
#include <QThreadPool>

namespace vesk::testing {
namespace {

class QuickAccessController_ : public QuickAccessFixture {
protected:
    // The field order matters, because the keyboard tests unpack it with structured bindings as
    // newer, older and panel.
    struct KeyedPanel {
        CaptureItem newer;
        CaptureItem older;
        QuickAccessPanel* panel = nullptr;
    };

    // Two captures, the newer first, in a panel shown to take the keys; its panel is null when it never became
    // the active window.
    KeyedPanel showTwoToTakeKeys()
    {
        KeyedPanel shown{screenshot(QStringLiteral("Newer")), screenshot(QStringLiteral("Older"))};
        // The order of this list, not the order of creation, is what puts the newer capture first
        // and makes the older one the next step to the right.
        model->setItems({shown.newer, shown.older});
        controller->show(std::nullopt, true);
        // Key events need an active window, so callers assert on the panel pointer before they
        // send any.
        if (QTest::qWaitForWindowActive(controller->panel())) shown.panel = controller->panel();
        return shown;
    }
};

// Works out the panel's place apart from the controller, for a panel of 368 by 384. On a screen of
// 800 by 800 at the origin, the right-hand x is 800 - 20 - 368 = 412 and the lower y is 800 - 20 -
// 384 = 396.
QRect expectedFrame(QuickAccessCorner corner)
{
    // The offscreen screen has no panels: its visible frame is the whole screen, margin 20.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const int left = screen.left() + 20;
    // Left plus width is used because QRect::right() is one less than that, which would put the
    // frame one pixel off; the lower edge is worked out the same way.
    const int right = screen.left() + screen.width() - 20 - 368;
    const int top = screen.top() + 20;
    const int bottom = screen.top() + screen.height() - 20 - 384;
    const bool isLeft = corner == QuickAccessCorner::bottomLeft || corner == QuickAccessCorner::topLeft;
    const bool isTop = corner == QuickAccessCorner::topLeft || corner == QuickAccessCorner::topRight;
    return QRect(isLeft ? left : right, isTop ? top : bottom, 368, 384);
}

TEST_F(QuickAccessController_, ThePanelIsMadeByTheFirstShowThatHasACaptureAndSitsInTheChosenCorner)
{
    controller->show(std::nullopt, false);
    EXPECT_EQ(controller->panel(), nullptr) << "an empty library makes no panel";

    const CaptureItem older = screenshot(QStringLiteral("Older"));
    const CaptureItem newer = screenshot(QStringLiteral("Newer"));
    model->setItems({newer, older});
    EXPECT_EQ(controller->panel(), nullptr) << "a new list never shows the panel";

    // Showing the older capture, which is not first in the list, proves that the argument decides
    // the selection.
    controller->show(older, false);
    QuickAccessPanel* panel = controller->panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_FALSE(panel->isActiveWindow()) << "shown for a new capture, it leaves the keyboard where it was";
    EXPECT_EQ(panel->windowTitle(), QStringLiteral("Vesk · Recent captures"));
    EXPECT_TRUE(panel->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(panel->geometry(), expectedFrame(QuickAccessCorner::bottomRight));
    EXPECT_EQ(controller->state.selectedID(), older.id);

    // A capture pushed out of the eight newest keeps the shown one.
    CaptureItem gone = older;
    // A fresh id makes this a capture the model's list does not hold, so show finds no match and
    // must leave the selection alone.
    gone.id = QUuid::createUuid();
    controller->show(gone, false);
    EXPECT_EQ(controller->state.selectedID(), older.id);

    model->setQuickAccessCorner(QuickAccessCorner::topLeft);
    EXPECT_EQ(panel->geometry(), expectedFrame(QuickAccessCorner::bottomRight)) << "the setting is read on a later turn";
    EXPECT_TRUE(test::eventually([&] { return panel->geometry() == expectedFrame(QuickAccessCorner::topLeft); }));

    // Set only so that emptying the list has a preview to clear.
    controller->state.setPreviewURL(QUrl::fromLocalFile(fileOf(older)));
    model->setItems({});
    EXPECT_FALSE(panel->isVisible()) << "an empty library hides the panel";
    EXPECT_FALSE(controller->state.previewURL());
    // The same pointer must survive, as hiding does not destroy the window.
    EXPECT_EQ(controller->panel(), panel) << "the panel is kept";
}

TEST_F(QuickAccessController_, EveryActionOnAMissingFileOnlyWritesTheMissingFileNotice)
{
    const CaptureItem item = screenshot(QStringLiteral("Gone"));
    model->setItems({item});
    controller->show(std::nullopt, false);
    // The file goes but the record stays in the model, so each action has to look at the disk to
    // notice.
    ASSERT_TRUE(QFile::remove(fileOf(item)));
    int edits = 0;
    model->onEdit = [&](const CaptureItem&) { ++edits; };

    for (const QuickAccessAction action : {QuickAccessAction::edit, QuickAccessAction::copy, QuickAccessAction::save,
                                           QuickAccessAction::pin, QuickAccessAction::reveal, QuickAccessAction::preview}) {
        // Clearing the notice first means each action must write it anew; otherwise the first
        // one's text would satisfy the later checks.
        controller->state.removeNotice(item.id);
        controller->perform(action, item);
        EXPECT_EQ(controller->state.notices().value(item.id), QStringLiteral("This file is missing. Open the library to check its location."))
            << int(action);
    }
    // The checks from here on show that no action went on to its service after writing the notice:
    // no edit, clipboard write, save request, reveal, preview or pin. The panel also stays up,
    // although a successful edit would hide it.
    EXPECT_EQ(edits, 0);
    EXPECT_TRUE(controller->panel()->isVisible());
    EXPECT_EQ(clipboard->writes, 0);
    EXPECT_TRUE(panels->saveRequests.isEmpty());
    EXPECT_TRUE(desktop->revealed.isEmpty());
    EXPECT_FALSE(controller->state.previewURL());
    EXPECT_TRUE(pins->state.session.pins.isEmpty());

    // A record naming anything but a plain file in the library counts as missing too.
    CaptureItem outside = item;
    // The name climbs out of the library folder with "..", so it must be refused before it reaches
    // the desktop service, whatever exists at that path.
    outside.filename = QStringLiteral("../defaults.json");
    controller->perform(QuickAccessAction::reveal, outside);
    EXPECT_TRUE(desktop->revealed.isEmpty());
}

TEST_F(QuickAccessController_, CopyPutsTheFullPictureOrTheRecordingsFileOnTheClipboard)
{
    const CaptureItem large = screenshot(QStringLiteral("Large"), {3000, 2000});
    const CaptureItem movie = recording(QStringLiteral("Movie"));
    const CaptureItem broken = screenshot(QStringLiteral("Broken"));
    {
        // The scope closes the file, which flushes the text to disk before the copy reads it. The
        // file still exists, so this reaches the unreadable picture case and not the missing file
        // one.
        QFile file(fileOf(broken));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("not a picture");
    }
    model->setItems({large, movie, broken});

    controller->perform(QuickAccessAction::copy, large);
    // A picture's notice arrives on a later turn, so it has to be waited for; the recording below
    // is checked at once because its copy is done when perform returns.
    ASSERT_TRUE(test::eventually([&] { return controller->state.notices().contains(large.id); }));
    EXPECT_EQ(controller->state.notices().value(large.id), QStringLiteral("Image copied. Paste it to share."));
    // The capture's own PNG, offered as it is.
    EXPECT_EQ(clipboard->storedPng, Files::readAll(fileOf(large)));

    controller->perform(QuickAccessAction::copy, movie);
    EXPECT_EQ(clipboard->storedUrls, QList<QUrl>{QUrl::fromLocalFile(fileOf(movie))});
    EXPECT_EQ(controller->state.notices().value(movie.id), QStringLiteral("Original MP4 copied. Paste it to share."));

    controller->perform(QuickAccessAction::copy, broken);
    ASSERT_TRUE(test::eventually([&] { return controller->state.notices().contains(broken.id); }));
    EXPECT_EQ(controller->state.notices().value(broken.id), QStringLiteral("Could not read this screenshot."));
    // The recording's URL was put there by the previous step, so this relies on the order of the
    // three copies: a failed read must not clear or replace the clipboard.
    EXPECT_EQ(clipboard->storedUrls, QList<QUrl>{QUrl::fromLocalFile(fileOf(movie))}) << "what was there stays";
}

TEST_F(QuickAccessController_, PinTakesScreenshotsOnlyAndShowsThePinControllersSentence)
{
    const CaptureItem shot = screenshot(QStringLiteral("Shot"));
    const CaptureItem movie = recording(QStringLiteral("Movie"));
    model->setItems({shot, movie});

    // The recording goes first, while the pin list is still empty, so the refusal can be checked
    // by that list staying empty.
    controller->perform(QuickAccessAction::pin, movie);
    EXPECT_EQ(controller->state.notices().value(movie.id), QStringLiteral("Could not open this screenshot to pin it."));
    EXPECT_TRUE(pins->state.session.pins.isEmpty());

    controller->perform(QuickAccessAction::pin, shot);
    ASSERT_EQ(pins->state.session.pins.size(), 1);
    EXPECT_EQ(pins->state.session.pins.first().title, QStringLiteral("Shot"));
    EXPECT_FALSE(pins->state.message.isEmpty());
    // The notice is compared with the pin controller's own message, not with a fixed text, so
    // rewording it there does not break this test. The check above that it is not empty keeps two
    // empty strings from passing as equal.
    EXPECT_EQ(controller->state.notices().value(shot.id), pins->state.message);
}

TEST_F(QuickAccessController_, EditRevealAndPreviewReachTheirServices)
{
    const CaptureItem shot = screenshot(QStringLiteral("Shot"));
    model->setItems({shot});
    controller->show(std::nullopt, false);
    QList<QUuid> edited;
    model->onEdit = [&](const CaptureItem& item) { edited.append(item.id); };

    controller->perform(QuickAccessAction::preview, shot);
    EXPECT_EQ(controller->state.previewURL(), QUrl::fromLocalFile(fileOf(shot)));
    controller->perform(QuickAccessAction::reveal, shot);
    EXPECT_EQ(desktop->revealed, QStringList{fileOf(shot)});
    // Edit comes last because it also clears the preview set above and hides the panel, which the
    // final two checks rely on.
    controller->perform(QuickAccessAction::edit, shot);
    EXPECT_EQ(edited, QList<QUuid>{shot.id});
    EXPECT_FALSE(controller->state.previewURL());
    EXPECT_FALSE(controller->panel()->isVisible());
}

TEST_F(QuickAccessController_, TheProposedNameIsSafeForAFileName)
{
    // Builds an item from just a title and the video flag, as proposedName needs no file on disk.
    const auto named = [](const QString& title, bool video) {
        CaptureItem item;
        item.title = title;
        item.isVideo = video;
        return QuickAccessController::proposedName(item);
    };
    // The colon and the slash each become a hyphen and the spaces stay, so "Notes: a/b" gives
    // "Notes- a-b" before the suffix.
    EXPECT_EQ(named(QStringLiteral("Notes: a/b"), false), QStringLiteral("Notes- a-b.png"));
    EXPECT_EQ(named(QStringLiteral("Notes: a/b"), true), QStringLiteral("Notes- a-b.mp4"));
    // The title is cut to 120 characters before the suffix is added, so 130 letters give a name of
    // 124 characters.
    EXPECT_EQ(named(QString(130, QLatin1Char('x')), false), QString(120, QLatin1Char('x')) + QStringLiteral(".png"));
    // Never a hidden file, never an empty name.
    EXPECT_EQ(named(QString(), false), QStringLiteral("Capture.png"));
    // Both leading dots are dropped, not just the first.
    EXPECT_EQ(named(QStringLiteral("..notes"), true), QStringLiteral("notes.mp4"));
}

TEST_F(QuickAccessController_, ASavedCopyIsReportedInThePanelAndTheStatusLine)
{
    const CaptureItem shot = screenshot(QStringLiteral("Screen: one"));
    model->setItems({shot});
    // An old notice is planted so that its removal at the start of the save can be seen below.
    controller->state.setNotice(shot.id, QStringLiteral("Image copied. Paste it to share."));
    const QString destination = root.filePath(QStringLiteral("copy.png"));
    panels->saveLocation = destination;

    controller->perform(QuickAccessAction::save, shot);
    ASSERT_EQ(panels->saveRequests.size(), 1);
    const FilePanels::SaveRequest& request = panels->saveRequests.first();
    EXPECT_EQ(request.title, QStringLiteral("Save screenshot"));
    EXPECT_EQ(request.nameFieldValue, QStringLiteral("Screen- one.png"));
    EXPECT_EQ(request.allowedSuffixes, QStringList{QStringLiteral("png")});
    // These hold as soon as perform returns: the saving mark is set, the old notice is gone and
    // the task exists, although the copy is reported only later.
    EXPECT_EQ(controller->state.savingID(), shot.id);
    EXPECT_FALSE(controller->state.notices().contains(shot.id)) << "a starting save removes the old notice";
    ASSERT_TRUE(controller->saveTask);

    // An empty saveTask is the sign that the save is over; the notice, the status and the copied
    // file are read only after it.
    ASSERT_TRUE(test::eventually([&] { return !controller->saveTask; }));
    EXPECT_FALSE(controller->state.savingID());
    EXPECT_EQ(controller->state.notices().value(shot.id), QStringLiteral("Saved copy.png."));
    // The status line uses the capture's title as written, colon included, while the file panel
    // was offered the cleaned name.
    EXPECT_EQ(model->status(), QStringLiteral("Saved a copy of Screen: one."));
    QFile source(fileOf(shot)), copy(destination);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly) && copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), source.readAll());
}

TEST_F(QuickAccessController_, ADismissedPanelChangesNothingAndARefusedCopyIsReportedTwice)
{
    const CaptureItem movie = recording(QStringLiteral("Movie"));
    model->setItems({movie});
    // No save location has been set yet, which stands for a dismissed panel: the request is
    // recorded, but no task, saving mark or notice follows.
    controller->perform(QuickAccessAction::save, movie);
    ASSERT_EQ(panels->saveRequests.size(), 1);
    EXPECT_EQ(panels->saveRequests.first().title, QStringLiteral("Save original recording"));
    EXPECT_EQ(panels->saveRequests.first().allowedSuffixes, QStringList{QStringLiteral("mp4")});
    EXPECT_FALSE(controller->saveTask);
    EXPECT_FALSE(controller->state.savingID());
    EXPECT_TRUE(controller->state.notices().isEmpty());

    // Busy is set beforehand so that the check below can show a refused save turning it off.
    model->setIsBusy(true);
    // A destination inside the library lets the file panel succeed and the copy itself be refused.
    panels->saveLocation = QDir(library()).filePath(QStringLiteral("inside.mp4"));
    controller->perform(QuickAccessAction::save, movie);
    ASSERT_TRUE(test::eventually([&] { return !controller->saveTask; }));
    const QString refusal = QStringLiteral("Choose a location outside Vesk’s library to save a copy.");
    // The same refusal is worded in two ways: the panel's notice has a prefix, the status line has
    // the bare sentence.
    EXPECT_EQ(controller->state.notices().value(movie.id), QStringLiteral("Couldn’t save: ") + refusal);
    EXPECT_EQ(model->status(), refusal);
    EXPECT_FALSE(model->isBusy());
    EXPECT_FALSE(QFile::exists(*panels->saveLocation));
}

TEST_F(QuickAccessController_, CancellingARunningSaveLeavesNoFileAndAnotherSaveWaitsForIt)
{
    const CaptureItem shot = screenshot(QStringLiteral("Shot"));
    const CaptureItem other = screenshot(QStringLiteral("Other"));
    model->setItems({shot, other});
    // With no save running, cancelling must be silent and must not leave a cancelled notice.
    controller->perform(QuickAccessAction::cancelSave, shot);
    EXPECT_TRUE(controller->state.notices().isEmpty()) << "nothing to cancel";

    const QString destination = root.filePath(QStringLiteral("cancelled.png"));
    panels->saveLocation = destination;
    // Holding the pool keeps the save unfinished until release, so the second save and the cancel
    // both arrive while it is running. Without it a small copy could finish first and the test
    // would depend on timing.
    test::HeldThreadPool held;
    controller->perform(QuickAccessAction::save, shot);
    ASSERT_TRUE(controller->saveTask);

    controller->perform(QuickAccessAction::save, other);
    // The count is still one, so the second save never got as far as asking for a location.
    EXPECT_EQ(panels->saveRequests.size(), 1) << "a second save is refused without a word";

    // Cancelling names the other capture, yet it is the running save of the first that stops:
    // cancelSave acts on the save in progress, whichever item it is given.
    controller->perform(QuickAccessAction::cancelSave, other);
    held.release();
    ASSERT_TRUE(test::eventually([&] { return !controller->saveTask; }));
    EXPECT_EQ(controller->state.notices().value(shot.id), QStringLiteral("Save cancelled. Your library copy is safe."));
    EXPECT_FALSE(controller->state.savingID());
    EXPECT_FALSE(QFile::exists(destination));
    // Looks for leftover partial files beside the destination. Their names start with a dot, so
    // the listing must include hidden files or it would miss them.
    EXPECT_EQ(QDir(root.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".vesk-save-")), QStringList());
}

TEST_F(QuickAccessController_, ASaveOutlivedByItsControllerStillWritesTheCopyAndReportsNothing)
{
    const CaptureItem shot = screenshot(QStringLiteral("Shot"));
    model->setItems({shot});
    // Kept for the last check, where an unchanged status shows that nothing was reported.
    const QString status = model->status();
    const QString destination = root.filePath(QStringLiteral("kept.png"));
    panels->saveLocation = destination;
    {
        test::HeldThreadPool held;
        controller->perform(QuickAccessAction::save, shot);
        ASSERT_TRUE(controller->saveTask);
        // The controller is destroyed while the pool is still held; the holder goes at the end of
        // this scope, after it. That order makes sure the copy outlives its controller.
        controller.reset();
    }
    ASSERT_TRUE(test::eventually([&] { return QFile::exists(destination); }));
    // The file can appear before its job has ended, so the pool is drained first. The turns of the
    // event loop that follow give a late report the chance to arrive, without which the status
    // check could pass too early.
    QThreadPool::globalInstance()->waitForDone();
    for (int turn = 0; turn < 5; ++turn) QCoreApplication::processEvents();
    EXPECT_EQ(model->status(), status);
}

// Needs no fixture, as commandFor is called on the class and depends only on the key and the
// modifiers.
TEST(QuickAccessPanelKeys, OnlyTheExactModifiersMakeCommands)
{
    using Action = QuickAccessAction;
    // A handled key carries either an action or a step of -1 or +1 through the captures. When
    // handled is false, commandFor must return nothing at all, and the other two fields are not
    // compared.
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        std::optional<Action> action;
        int step;
        bool handled;
    };
    // The keypad flag is ignored, so Control with C from the keypad still copies, but an added
    // Shift, Alt or Meta turns a command off. Enter carries that flag as a keypad key and must
    // still edit.
    const Case cases[] = {
        {Qt::Key_C, Qt::ControlModifier, Action::copy, 0, true},
        {Qt::Key_S, Qt::ControlModifier, Action::save, 0, true},
        {Qt::Key_E, Qt::ControlModifier, Action::edit, 0, true},
        {Qt::Key_W, Qt::ControlModifier, Action::hide, 0, true},
        {Qt::Key_C, Qt::ControlModifier | Qt::KeypadModifier, Action::copy, 0, true},
        {Qt::Key_Return, Qt::NoModifier, Action::edit, 0, true},
        {Qt::Key_Enter, Qt::KeypadModifier, Action::edit, 0, true},
        {Qt::Key_Space, Qt::NoModifier, Action::preview, 0, true},
        {Qt::Key_Escape, Qt::NoModifier, Action::hide, 0, true},
        {Qt::Key_Left, Qt::NoModifier, std::nullopt, -1, true},
        {Qt::Key_Right, Qt::NoModifier, std::nullopt, +1, true},
        {Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier, std::nullopt, 0, false},
        {Qt::Key_Space, Qt::AltModifier, std::nullopt, 0, false},
        {Qt::Key_Left, Qt::MetaModifier, std::nullopt, 0, false},
        {Qt::Key_C, Qt::NoModifier, std::nullopt, 0, false},
        {Qt::Key_Q, Qt::ControlModifier, std::nullopt, 0, false},
    };
    for (const Case& c : cases) {
        const auto found = QuickAccessPanel::commandFor(c.key, c.modifiers);
        // Stops at the first mismatch, so the lines below never read an empty result.
        ASSERT_EQ(found.has_value(), c.handled) << c.key << " " << int(c.modifiers);
        if (!found) continue;
        EXPECT_EQ(found->action, c.action) << c.key;
        EXPECT_EQ(found->step, c.step) << c.key;
    }
}

TEST_F(QuickAccessController_, AnActivatedPanelTakesItsKeysAndOnlyHidesWhenClosed)
{
    const auto [newer, older, panel] = showTwoToTakeKeys();
    ASSERT_TRUE(panel);

    // The newer capture is selected at first, so one step to the right lands on the older one, and
    // the copy that follows must act on that.
    QTest::keyClick(panel, Qt::Key_Right);
    EXPECT_EQ(controller->state.selectedID(), older.id);
    QTest::keyClick(panel, Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(test::eventually([&] {
        return controller->state.notices().value(older.id) == QStringLiteral("Image copied. Paste it to share.");
    }));
    QTest::keyClick(panel, Qt::Key_Escape);
    EXPECT_FALSE(panel->isVisible());

    // Shown again with the keys, so that closing is tested on an active window and not on one
    // already hidden by Escape.
    controller->show(std::nullopt, true);
    ASSERT_TRUE(QTest::qWaitForWindowActive(panel));
    panel->close();
    EXPECT_FALSE(panel->isVisible()) << "closing hides";
    // Going through show after a close proves that the window was not deleted; the pointer and the
    // corner are checked again below.
    controller->show(newer, false);
    EXPECT_TRUE(panel->isVisible()) << "the same window comes back";
    EXPECT_EQ(controller->panel(), panel);
    EXPECT_EQ(panel->geometry(), expectedFrame(QuickAccessCorner::bottomRight));
}

// However the panel becomes the active window, a window manager's activation too, its focus starts on the
// panel, so Space previews; a button the user tabbed to keeps it while the panel stays up.
TEST_F(QuickAccessController_, AFreshlyActivePanelPreviewsOnSpace)
{
    const CaptureItem shot = screenshot(QStringLiteral("Shot"));
    model->setItems({shot});
    // Shown without taking the keys, then activated from outside the controller, to cover
    // activation that show did not ask for.
    controller->show(shot, false);
    QuickAccessPanel* panel = controller->panel();
    ASSERT_TRUE(panel);
    panel->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(panel));
    ASSERT_EQ(QApplication::focusWidget(), panel);
    QTest::keyClick(panel, Qt::Key_Space);
    EXPECT_TRUE(controller->state.previewURL());
    // Clears the preview so the second half starts from a plain panel.
    controller->state.setPreviewURL(std::nullopt);

    QTest::keyClick(panel, Qt::Key_Tab);
    QWidget* button = QApplication::focusWidget();
    ASSERT_NE(button, panel);
    // Showing the same capture again while the panel is visible must not send the focus back to
    // the panel, or a new capture would interrupt keyboard use.
    controller->show(shot, false);
    EXPECT_EQ(panel->focusWidget(), button) << "a panel still up keeps the focus where the user put it";
}

// Tab goes along the panel's buttons as they read, each showing the focus in both looks; the panel's keys act on
// the capture shown from any of them, but for Space, which presses the button the focus is on.
TEST_F(QuickAccessController_, TabShowsTheFocusOnEveryButtonAndThePanelKeysStillWork)
{
    const auto [newer, older, panel] = showTwoToTakeKeys();
    ASSERT_TRUE(panel);

    QStringList reached;
    // Twenty steps only bound the loop. It normally ends when Tab comes back to the panel or to a
    // button already reached.
    for (int step = 0; step < 20; ++step) {
        // The key goes to the widget that has the focus, as a real one would; the panel stands in
        // when nothing has it.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : panel, Qt::Key_Tab);
        QWidget* focused = QApplication::focusWidget();
        if (!focused || focused == panel || reached.contains(focused->objectName())) break;
        reached.append(focused->objectName());
    }
    // Newer is off on the newest capture.
    EXPECT_EQ(reached, (QStringList{"position", "older", "hide", "edit", "copy", "save", "more", "share"}));
    for (const AppAppearance look : {AppAppearance::light, AppAppearance::dark}) {
        AppInterface::shared().setAppearance(look);
        // Lets the change of look reach the widgets before their focus marks are examined.
        QCoreApplication::processEvents();
        const QStringList unseen = test::controlsWithoutVisibleFocus(panel);
        EXPECT_TRUE(unseen.isEmpty()) << toText(look).toStdString() << ":\n  " << unseen.join(QStringLiteral("\n  ")).toStdString();
    }
    // The interface object is shared by the whole process, so the look is put back for the tests
    // that run afterwards.
    AppInterface::shared().setAppearance(AppAppearance::system);

    auto* copy = panel->findChild<QWidget*>(QStringLiteral("copy"));
    copy->setFocus(Qt::TabFocusReason);
    // Sent to the button and not to the panel, to show that the arrow is still taken as a step
    // through the captures and does not move the focus to a neighbouring button.
    QTest::keyClick(copy, Qt::Key_Right);
    EXPECT_EQ(controller->state.selectedID(), older.id) << "the arrows still step through the captures";
    EXPECT_EQ(QApplication::focusWidget(), copy);
    QTest::keyClick(copy, Qt::Key_Space);
    EXPECT_TRUE(test::eventually([&] {
        return controller->state.notices().value(older.id) == QStringLiteral("Image copied. Paste it to share.");
    })) << "Space pressed Copy";
    // The button took Space for itself, so the panel's own use of the key, opening a preview, must
    // not have happened as well.
    EXPECT_FALSE(controller->state.previewURL());
    QTest::keyClick(copy, Qt::Key_Escape);
    EXPECT_FALSE(panel->isVisible());
}

} // namespace
} // namespace vesk::testing
