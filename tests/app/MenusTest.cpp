// The main menu factory, the one place that enables commands, the status menu rows and shortcut dispatch.
#include "app/ShellTest.h"

#include "app/MenuActions.h"
#include "app/ShortcutManager.h"
#include "capture/scrolling/ScrollingCapture.h"
#include "support/FakeScreenAccess.h"
#include "support/FakeScrollingSources.h"
#include "ui/VeskWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QWidget>

using namespace vesk;

namespace {

// The empty subclass gives these tests their own suite name on top of the ShellTest set-up.
class Menus : public test::ShellTest {};

// Turns a menu into comparable text: a separator becomes "-", and "&&", which Qt shows as one
// ampersand, becomes "&". An action text of "Freeze && capture area" is thus compared as "Freeze &
// capture area".
QStringList rowsOf(const QMenu& menu)
{
    QStringList rows;
    for (const auto* action : menu.actions()) rows.append(action->isSeparator() ? QStringLiteral("-") : action->text().replace(QStringLiteral("&&"), QStringLiteral("&")));
    return rows;
}

// The key label comes from the live shortcut manager, so the expected rows follow the current
// bindings and do not spell out keys. Four spaces part title and label.
QString withLabel(const QString& title, CaptureAction action)
{
    return title + QStringLiteral("    ") + ShortcutManager::shared().label(action);
}

// The rows that end the status menu in every state tested below. Rows that depend on the state
// come before them, so the tests put their own rows in front of this list.
QStringList captureRows()
{
    return {withLabel(QStringLiteral("Capture area"), CaptureAction::area),
            withLabel(QStringLiteral("Freeze & capture area"), CaptureAction::frozenArea),
            withLabel(QStringLiteral("Capture window"), CaptureAction::window),
            withLabel(QStringLiteral("Capture display"), CaptureAction::display),
            withLabel(QStringLiteral("Extract text / QR"), CaptureAction::text),
            withLabel(QStringLiteral("Scrolling capture"), CaptureAction::scroll),
            withLabel(QStringLiteral("Horizontal scrolling capture"), CaptureAction::scrollHorizontal),
            withLabel(QStringLiteral("Repeat last area"), CaptureAction::repeatArea),
            QStringLiteral("-"),
            withLabel(QStringLiteral("Record display"), CaptureAction::record),
            withLabel(QStringLiteral("Record window…"), CaptureAction::recordWindow),
            withLabel(QStringLiteral("Record area…"), CaptureAction::recordArea),
            QStringLiteral("-"),
            QStringLiteral("Open library"),
            QStringLiteral("Report a bug…"),
            QStringLiteral("Recent captures"),
            QStringLiteral("Pinned screenshots"),
            QStringLiteral("Import image…"),
            QStringLiteral("Quit Vesk")};
}

} // namespace

TEST_F(Menus, TheMenuBarHoldsEveryMenuWithItsItemsAndKeys)
{
    QWidget window;
    auto* bar = delegate->menuActions().buildMenuBar(&window);
    QStringList titles;
    for (const auto* menu : bar->actions()) titles.append(menu->text());
    EXPECT_EQ(titles, (QStringList{"Vesk", "File", "Edit", "Capture", "Recording", "Help", "Pins"}));

    // The index is the menu's position in the title list above, so 3 is "Capture" and 6 is "Pins".
    const auto items = [&](int index) { return rowsOf(*bar->actions().at(index)->menu()); };
    EXPECT_EQ(items(0), (QStringList{"About Vesk", "-", "Show Library", "Recent Captures", "Quit Vesk"}));
    EXPECT_EQ(items(1), QStringList{"Close Window"});
    EXPECT_EQ(items(2), (QStringList{"Cut", "Copy", "Paste", "Select All"}));
    EXPECT_EQ(items(3), (QStringList{"All-in-One Capture", "Freeze & Capture Area", "Capture Area", "Capture Window",
                                     "Capture Display", "Extract Text", "Scrolling Capture",
                                     "Horizontal Scrolling Capture", "Import Image…", "Cancel Frozen Capture"}));
    EXPECT_EQ(items(4), (QStringList{"Start / Stop Recording", "Pause / Resume Recording", "Record Window…",
                                     "Record Area…"}));
    EXPECT_EQ(items(5), QStringList{"Report a Bug…"});
    // Just the first row of the Pins menu is compared; the test leaves the rest of that menu open.
    EXPECT_EQ(items(6).first(), QStringLiteral("Show all pins"));

    const auto keys = [&](MenuAction id) { return delegate->menuActions().action(id)->shortcut(); };
    // An empty QKeySequence means that the menu item must carry no key of its own, as for the last
    // two entries.
    const std::pair<MenuAction, QKeySequence> expected[] = {
        {MenuAction::showLibrary, QKeySequence(QStringLiteral("Ctrl+L"))},
        {MenuAction::showRecentCaptures, QKeySequence(QStringLiteral("Ctrl+Shift+L"))},
        {MenuAction::terminate, QKeySequence(QStringLiteral("Ctrl+Q"))},
        {MenuAction::performClose, QKeySequence(QStringLiteral("Ctrl+W"))},
        {MenuAction::allInOneCapture, QKeySequence(QStringLiteral("Ctrl+1"))},
        {MenuAction::area, QKeySequence(QStringLiteral("Ctrl+4"))},
        {MenuAction::windowCapture, QKeySequence(QStringLiteral("Ctrl+5"))},
        {MenuAction::display, QKeySequence(QStringLiteral("Ctrl+3"))},
        {MenuAction::ocr, QKeySequence(QStringLiteral("Ctrl+2"))},
        {MenuAction::scrollCapture, QKeySequence(QStringLiteral("Ctrl+6"))},
        {MenuAction::importImage, QKeySequence(QStringLiteral("Ctrl+O"))},
        {MenuAction::freezeArea, QKeySequence()},
        {MenuAction::toggleRecord, QKeySequence()},
    };
    // The number printed on a failure is the value of the MenuAction, since the loop would
    // otherwise not tell which entry failed.
    for (const auto& [id, sequence] : expected) EXPECT_EQ(keys(id), sequence) << static_cast<int>(id);
}

TEST_F(Menus, EnablingFollowsTheCurrentState)
{
    auto& model = AppModel::shared();
    auto& unified = UnifiedCaptureController::shared();
    const auto enabled = [&](MenuAction id) { return delegate->validate(id); };

    EXPECT_TRUE(enabled(MenuAction::allInOneCapture));
    EXPECT_TRUE(enabled(MenuAction::freezeArea));
    EXPECT_FALSE(enabled(MenuAction::cancelFrozenCapture));
    EXPECT_FALSE(enabled(MenuAction::pauseRecord));
    // The expectation is computed from the model, so the test holds whether or not the library has
    // items.
    EXPECT_EQ(enabled(MenuAction::showRecentCaptures), !model.items().isEmpty());
    EXPECT_TRUE(enabled(MenuAction::area));

    // A running all-in-one capture can be cancelled but blocks a frozen capture.
    unified.setPhase(UnifiedCaptureController::Phase::selecting);
    EXPECT_TRUE(enabled(MenuAction::allInOneCapture));
    EXPECT_FALSE(enabled(MenuAction::freezeArea));
    reset();

    // Each function puts the app into one busy state. The reset after each pair of checks keeps
    // the states apart, so every one of them has to block both commands by itself.
    for (const auto& busy : std::initializer_list<std::function<void()>>{
             [] { CaptureController::shared().capturing = true; },
             [] { Recorder::shared().starting = true; },
             [] { record(RecordingSession::Phase::starting); },
             [] { record(RecordingSession::Phase::recording); },
             [] { AppModel::shared().setScrolling(true); },
         }) {
        busy();
        EXPECT_FALSE(enabled(MenuAction::allInOneCapture));
        EXPECT_FALSE(enabled(MenuAction::freezeArea));
        reset();
    }

    // The presence of a task is enough to enable the cancel command, which was refused above while
    // there was none.
    CaptureController::shared().frozenTask = std::make_shared<CancellableTask>();
    EXPECT_TRUE(enabled(MenuAction::cancelFrozenCapture));

    model.setRecording(true);
    EXPECT_TRUE(enabled(MenuAction::pauseRecord));
    EXPECT_TRUE(enabled(MenuAction::restartRecord));
    // The recording flag stays on during the transition, so this shows that a step in progress
    // alone disables pausing.
    model.setRecordingTransition(true);
    EXPECT_FALSE(enabled(MenuAction::pauseRecord));
    // The transition is cleared first, so the refusal of a restart below comes from the finalizing
    // flag and not from the step before.
    model.setRecordingTransition(false);
    model.setFinalizingRecording(true);
    EXPECT_FALSE(enabled(MenuAction::restartRecord));
}

TEST_F(Menus, ADisabledCommandDoesNothingEvenWhenItsActionFires)
{
    // The same action is triggered twice with just the scrolling flag changed in between. The
    // count stays at 0 while the flag is on and reaches 1 once it is off.
    QSignalSpy starts(&UnifiedCaptureController::shared(), &UnifiedCaptureController::startRequested);
    AppModel::shared().setScrolling(true);
    delegate->menuActions().action(MenuAction::allInOneCapture)->trigger();
    EXPECT_EQ(starts.count(), 0);
    AppModel::shared().setScrolling(false);
    delegate->menuActions().action(MenuAction::allInOneCapture)->trigger();
    EXPECT_EQ(starts.count(), 1);
}

TEST_F(Menus, EditingCommandsGoToTheFocusedWidgetOrTheNearestParentThatHasThem)
{
    QWidget window;
    auto* field = new QLineEdit(QStringLiteral("words"), &window);
    auto* plain = new QWidget(&window); // has none of the editing slots, as the editor canvas has no selectAll
    plain->setFocusPolicy(Qt::StrongFocus);
    window.show();
    // Qt gives keyboard focus to a widget of the active window, so without this the setFocus calls
    // below would not change focusWidget().
    QApplication::setActiveWindow(&window);
    const auto enabled = [&](MenuAction id) { return delegate->validate(id); };

    field->setFocus();
    // The focus is asserted, not just expected, because every check after it would be meaningless
    // with the focus elsewhere.
    ASSERT_EQ(QApplication::focusWidget(), field);
    EXPECT_TRUE(enabled(MenuAction::selectAll));
    EXPECT_TRUE(enabled(MenuAction::copy));
    delegate->menuActions().action(MenuAction::selectAll)->trigger();
    EXPECT_EQ(field->selectedText(), QStringLiteral("words"));

    // Neither this widget nor its parent window has an editing slot, so the search upwards ends
    // without a target and all four commands must be disabled.
    plain->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), plain);
    // Static because the message handler is a plain function pointer, for which a lambda may not
    // capture anything. Clearing it drops what an earlier run in the same process left behind.
    static QStringList warnings;
    warnings.clear();
    // Qt prints a warning when a slot is invoked by a name the object lacks. Collecting the
    // messages proves that triggering the commands does not even try such a call.
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) { warnings.append(text); });
    for (const MenuAction id : {MenuAction::cut, MenuAction::copy, MenuAction::paste, MenuAction::selectAll}) {
        EXPECT_FALSE(enabled(id)) << static_cast<int>(id);
        delegate->menuActions().action(id)->trigger();
    }
    // The handler is global to the process, so the previous one goes back before the test ends.
    qInstallMessageHandler(previous);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
}

// The library pastes the clipboard's picture as a capture wherever its focus is, but a text field pastes its own.
TEST_F(Menus, TheLibrarysPasteAddsTheClipboardsPicture)
{
    delegate->showLibrary();
    // The QPointer turns null if the window is deleted elsewhere, which makes the delete at the
    // end harmless in that case.
    const QPointer<VeskWindow> library = delegate->mainWindow;
    ASSERT_TRUE(library);
    QApplication::setActiveWindow(library.data());
    QPushButton* button = nullptr;
    for (QPushButton* row : library->findChildren<QPushButton*>()) {
        // Takes the first visible match, since a hidden button could not receive the focus that
        // the next steps need.
        if (!button && row->isVisible() && row->text() == QStringLiteral("Import images…")) button = row;
    }
    ASSERT_TRUE(button);
    button->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), button);
    // A push button has no paste slot, so the command can be enabled here only through one of its
    // parents.
    EXPECT_TRUE(delegate->validate(MenuAction::paste));

    QGuiApplication::clipboard()->setText(QStringLiteral("just text"));
    // The status is emptied first, so the message awaited below must come from this paste.
    AppModel::shared().setStatus({});
    delegate->menuActions().action(MenuAction::paste)->trigger();
    EXPECT_TRUE(test::eventually([] { return AppModel::shared().status() == QStringLiteral("Copy an image first, then paste it here."); }));

    auto* search = library->findChild<QLineEdit*>();
    ASSERT_TRUE(search);
    search->setFocus();
    delegate->menuActions().action(MenuAction::paste)->trigger();
    // With the focus in the search field the same command inserts the clipboard's text there, as
    // the line edit's own paste is nearer than the library's.
    EXPECT_EQ(search->text(), QStringLiteral("just text"));
    // The model is shared between tests, so the search is cleared before the window goes.
    AppModel::shared().setSearch({});
    delete library.data();
}

TEST_F(Menus, StatusMenuRowsFollowTheState)
{
    QMenu menu;
    const auto allInOne = withLabel(QStringLiteral("All-in-one capture"), CaptureAction::allInOne);

    // With nothing running, the menu is the all-in-one row, a separator and the common rows.
    delegate->rebuildMenu(&menu);
    EXPECT_EQ(rowsOf(menu), QStringList{allInOne} + QStringList{"-"} + captureRows());
    // Nothing accumulates from one opening to the next.
    delegate->rebuildMenu(&menu);
    EXPECT_EQ(rowsOf(menu), QStringList{allInOne} + QStringList{"-"} + captureRows());
    EXPECT_TRUE(captureRows().first().endsWith(ShortcutManager::shared().label(CaptureAction::area)));
    // Row 7 is "Repeat last area". It ends in a dash after the four spaces, the label of an action
    // without a shortcut.
    EXPECT_TRUE(captureRows().at(7).endsWith(QStringLiteral("    —")));

    auto& model = AppModel::shared();
    model.setRecording(true);
    // The paused flag turns the first recording row into "Resume recording"; the recording rows
    // sit between the all-in-one row and the common ones.
    model.setRecordingPaused(true);
    delegate->rebuildMenu(&menu);
    EXPECT_EQ(rowsOf(menu), QStringList({allInOne, "-", "Resume recording", "Restart take…", "Stop & save recording", "-"})
                                + captureRows());
    reset();

    // Three set-ups are pending at once, and each must get its own cancel row followed by a
    // separator. The all-in-one row is replaced by its cancel row, not joined by it.
    Recorder::shared().starting = true;
    UnifiedCaptureController::shared().setPhase(UnifiedCaptureController::Phase::preparing);
    CaptureController::shared().frozenTask = std::make_shared<CancellableTask>();
    delegate->rebuildMenu(&menu);
    EXPECT_EQ(rowsOf(menu), QStringList({"Cancel all-in-one capture", "-", "Cancel frozen capture", "-",
                                         "Cancel recording setup", "-"})
                                + captureRows());
}

TEST_F(Menus, AnyClickOnTheStatusItemOpensItsMenu)
{
    delegate->installStatusItem();
    QMenu* menu = delegate->statusItem->contextMenu();
    ASSERT_TRUE(menu);
    for (const auto reason : {QSystemTrayIcon::Trigger, QSystemTrayIcon::MiddleClick}) {
        // Hiding the menu before each round makes sure that it is this click that opened it, not
        // the one before.
        menu->hide();
        // The signal is emitted by hand, standing in for a click on the system tray.
        Q_EMIT delegate->statusItem->activated(reason);
        EXPECT_TRUE(menu->isVisible()) << reason;
        EXPECT_EQ(rowsOf(*menu).first(), withLabel(QStringLiteral("All-in-one capture"), CaptureAction::allInOne));
    }
    menu->hide();
}

TEST_F(Menus, ShortcutIdsRunTheirActions)
{
    auto& capture = CaptureController::shared();
    auto& recorder = Recorder::shared();
    QSignalSpy runs(&capture, &CaptureController::runRequested);
    QSignalSpy recordings(&recorder, &Recorder::startRequested);
    test::FakeScrollingSources scrolls(ScrollingCapture::shared());
    QSignalSpy allInOne(&UnifiedCaptureController::shared(), &UnifiedCaptureController::startRequested);

    // Ids 1 to 15 have actions in this suite, so 0 and 16 lie just outside the range and 99 far
    // beyond it.
    for (const std::uint32_t id : {0u, 16u, 99u}) delegate->shortcut(id);
    // The counts are summed, so a single start of any of the four kinds makes the check fail.
    EXPECT_EQ(runs.count() + recordings.count() + scrolls.axes.size() + allInOne.count(), 0);

    const std::pair<std::uint32_t, CaptureMode> captures[] = {
        {1, CaptureMode::area},    {2, CaptureMode::window},      {3, CaptureMode::display},
        {4, CaptureMode::text},    {7, CaptureMode::repeatArea}, {12, CaptureMode::frozenArea},
    };
    for (const auto& [id, mode] : captures) {
        delegate->shortcut(id);
        // takeLast removes the request as it reads it, so each round looks at the request of its
        // own id.
        EXPECT_EQ(runs.takeLast().at(0).value<CaptureMode>(), mode) << id;
    }

    const std::pair<std::uint32_t, RecordingMode> records[] = {
        {5, RecordingMode::display}, {8, RecordingMode::window}, {9, RecordingMode::area}};
    for (const auto& [id, mode] : records) {
        delegate->shortcut(id);
        EXPECT_EQ(recordings.takeLast().at(0).value<RecordingMode>(), mode) << id;
    }

    // Earlier screenshots were refused for want of screen access; scrolling captures are let through.
    Platform::setScreenAccess(std::make_shared<test::FakeScreenAccess>(true));
    // Id 6 scrolls vertically and 10 horizontally. The first capture is ended before the second
    // shortcut, since a running one would stand in its way.
    delegate->shortcut(6);
    EXPECT_TRUE(AppModel::shared().scrolling());
    ASSERT_TRUE(scrolls.end());
    delegate->shortcut(10);
    ASSERT_TRUE(scrolls.end());
    EXPECT_EQ(scrolls.axes, (QList<ScrollAxis>{ScrollAxis::vertical, ScrollAxis::horizontal}));
    // Takes the fake access away again, as the platform setting outlives this test.
    Platform::setScreenAccess(nullptr);

    delegate->shortcut(15);
    EXPECT_EQ(allInOne.count(), 1);

    // Pausing acts only while recording or paused with no step running.
    delegate->shortcut(11);
    // The session is idle here, so the pause shortcut must leave it so.
    EXPECT_TRUE(recorder.session().isIdle());
    // A session already on its way to a pause keeps its phase when the shortcut comes again; from
    // recording, below, the same shortcut moves it to pausing.
    record(RecordingSession::Phase::pausing);
    delegate->shortcut(11);
    EXPECT_EQ(recorder.session().phase(), RecordingSession::Phase::pausing);
    reset();
    record(RecordingSession::Phase::recording);
    delegate->shortcut(11);
    EXPECT_EQ(recorder.session().phase(), RecordingSession::Phase::pausing);
}

TEST_F(Menus, RecordToggleCancelsSetupStartsStopsOrAsksForTheNextTake)
{
    auto& recorder = Recorder::shared();
    QSignalSpy starts(&recorder, &Recorder::startRequested);

    // The test keeps its own reference to the task, so it can still ask whether it was cancelled
    // if the recorder lets go of it.
    const auto preparation = std::make_shared<CancellableTask>();
    recorder.starting = true;
    recorder.preparation = preparation;
    delegate->toggleRecord();
    EXPECT_TRUE(preparation->isCancelled());
    // Cancelling the set-up must not count as a new start.
    EXPECT_EQ(starts.count(), 0);
    reset();

    // Refused at once, by the open camera preview: only the request itself is of interest here.
    AppModel::shared().setCameraPreviewID(QUuid::createUuid());
    delegate->toggleRecord();
    AppModel::shared().setCameraPreviewID(std::nullopt);
    EXPECT_EQ(starts.count(), 1);

    // The model's flag and the session's phase are set together to stand for a paused take. The
    // toggle then finishes it, and the start count stays at 1.
    AppModel::shared().setRecording(true);
    record(RecordingSession::Phase::paused);
    delegate->toggleRecord();
    EXPECT_EQ(recorder.session().phase(), RecordingSession::Phase::finishing);
    EXPECT_EQ(starts.count(), 1);

    // Pressed again while the take is saved: the next take waits for the save; once more, it is withdrawn.
    Platform::setScreenAccess(std::make_shared<test::FakeScreenAccess>(true));
    delegate->toggleRecord();
    EXPECT_EQ(starts.count(), 2);
    EXPECT_TRUE(recorder.startQueued());
    delegate->toggleRecord();
    EXPECT_FALSE(recorder.startQueued());
    // Withdrawing the queued take sends no request, so the count stays at 2.
    EXPECT_EQ(starts.count(), 2);
    Platform::setScreenAccess(nullptr);
}

TEST_F(Menus, PinsShortcutHidesAllThenShowsAll)
{
    auto& pins = PinController::shared();
    // One pin starts hidden and the other visible. That mix does not count as all hidden, so the
    // first press hides and the second shows.
    pins.state.session.pins = {PinnedCapture{.id = QUuid::createUuid(), .title = QStringLiteral("a"), .hidden = true},
                               PinnedCapture{.id = QUuid::createUuid(), .title = QStringLiteral("b"), .locked = true}};
    delegate->shortcut(13);
    EXPECT_TRUE(pins.state.session.hidden);
    EXPECT_TRUE(pins.allHidden());
    delegate->shortcut(13);
    EXPECT_FALSE(pins.allHidden());
    // Showing all also clears the pin's own hidden flag, which was set before the first press.
    EXPECT_FALSE(pins.state.session.pins[0].hidden);
    // Id 14 works on the locks: the second pin, locked from the start, ends up unlocked.
    delegate->shortcut(14);
    EXPECT_FALSE(pins.state.session.pins[1].locked);
}

TEST_F(Menus, CancelFrozenCaptureCancelsOnlyAFrozenCaptureAndClosesItsSelector)
{
    auto& capture = CaptureController::shared();
    // Collects each delivery of the selector, where an empty optional means that no area was
    // chosen. A list also reveals a second delivery, which a single value would hide.
    std::vector<std::optional<QRectF>> delivered;
    RegionSelector selector(QStringLiteral("Drag to capture"), {}, std::nullopt, false,
                            [&](std::optional<QRectF> rect) { delivered.push_back(rect); });
    // The controller gets a plain pointer to a selector on the stack, so it has to be cleared at
    // the end, before the selector is destroyed.
    capture.selector = &selector;

    // An ordinary area selection stays open.
    delegate->cancelFrozenCapture();
    EXPECT_TRUE(delivered.empty());

    auto task = std::make_shared<CancellableTask>();
    // The only thing that changes between the two calls is this task, so it is what marks the
    // selection as a frozen capture.
    capture.frozenTask = task;
    delegate->cancelFrozenCapture();
    EXPECT_TRUE(task->isCancelled());
    // The size is asserted first because the next line reads element 0.
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0], std::nullopt);
    capture.selector = nullptr;
}
