// The library window's sidebar, header, status banners and onboarding view: what they show for the model's
// state and which shared controller each control reaches.
#include "windows/LibraryFixture.h"

#include "support/Eventually.h"
#include "support/FakeScreenAccess.h"
#include "support/FakeScrollingSources.h"

#include "capture/CaptureController.h"
#include "capture/RegionSelector.h"
#include "capture/allinone/UnifiedCaptureController.h"
#include "capture/scrolling/ScrollingCapture.h"
#include "recording/Recorder.h"
#include "ui/PlainLabel.h"
#include "ui/PullDownButton.h"
#include "ui/RecordingDurationLabel.h"
#include "ui/SidebarButtonStyle.h"
#include "windows/CaptureCard.h"
#include "windows/CaptureGrid.h"
#include "windows/LibraryBanners.h"
#include "windows/LibraryHeader.h"
#include "windows/LibrarySearchField.h"
#include "windows/LibrarySidebar.h"
#include "windows/LibraryView.h"
#include "windows/OnboardingView.h"
#include "windows/RecordingBanner.h"
#include "windows/ScreenshotButtonGroup.h"
#include "windows/ShortcutChip.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <utility>

using namespace vesk;

namespace {

// Every start request the library's controls make, in order, as "controller:argument".
class ControllerRequests : public QObject {
public:
    // Listens to the shared controllers' request signals, so a request is noted whether or not the
    // controller goes on to act on it. The object is also the context of the connections: they end
    // with it, and a later test does not write into a list that is gone. Requests made before its
    // construction are not seen.
    ControllerRequests()
    {
        connect(&CaptureController::shared(), &CaptureController::runRequested, this,
                [this](CaptureMode mode) { seen.append(QStringLiteral("capture:%1").arg(int(mode))); });
        connect(&UnifiedCaptureController::shared(), &UnifiedCaptureController::startRequested, this,
                [this] { seen.append(QStringLiteral("allInOne")); });
        connect(&Recorder::shared(), &Recorder::startRequested, this,
                [this](RecordingMode mode) { seen.append(QStringLiteral("record:%1").arg(int(mode))); });
    }

    QStringList seen;
};

// Builds the same text as the listener above, so the expected lists name modes instead of numbers.
// A change to one format has to be made in the other as well.
QString captureRequest(CaptureMode mode)
{
    return QStringLiteral("capture:%1").arg(int(mode));
}

QString recordRequest(RecordingMode mode)
{
    return QStringLiteral("record:%1").arg(int(mode));
}

// Turns a copy of a screenshot item into a recording and leaves the base untouched. Just the name
// changes, no movie is written, so the item suits tests that count or list items but not ones that
// open the file.
CaptureItem recordingItem(const CaptureItem& base)
{
    CaptureItem item = base;
    item.isVideo = true;
    item.filename = item.idText() + QStringLiteral(".mp4");
    return item;
}

} // namespace

// Runs the whole library window against the fixture's model, with a fake answer for screen access.
// The controls reach process-wide controllers, so those are put back to idle on both sides of each
// test.
class LibraryChromeTest : public test::LibraryFixture {
protected:
    void SetUp() override
    {
        LibraryFixture::SetUp();
        // The view checks screen access again whenever the application becomes active.
        Platform::setScreenAccess(screenAccess);
        resetControllers();
    }

    // Undoes SetUp in reverse: the controllers let go of their tasks and the fake access is
    // withdrawn while the base fixture still stands.
    void TearDown() override
    {
        resetControllers();
        Platform::setScreenAccess(nullptr);
        LibraryFixture::TearDown();
    }

    // The shared controllers live on from test to test, so a start flag, task or phase left behind
    // would make the next test meet a busy controller. The selector is a plain pointer that a test
    // may have aimed at an object on its own stack, so it is cleared without being used.
    static void resetControllers()
    {
        auto& recorder = Recorder::shared();
        recorder.starting = false;
        recorder.preparation.reset();
        auto& capture = CaptureController::shared();
        capture.capturing = false;
        capture.frozenTask.reset();
        capture.selector = nullptr;
        if (capture.picker) capture.picker->hide();
        UnifiedCaptureController::shared().setPhase(UnifiedCaptureController::Phase::idle);
    }

    std::unique_ptr<LibraryView> makeView()
    {
        // The model gets the fake's answer before the window is built, so the permission banner is
        // right from the first layout. A test that wants another answer changes both the fake and
        // the model.
        model->setScreenAccess(screenAccess->granted);
        auto view = std::make_unique<LibraryView>(*model, *shortcuts);
        view->resize(1190, 790);
        view->show();
        settle();
        return view;
    }

    // Shared with the platform layer, so a test can flip granted and the next access check sees
    // it. It is made anew for each test, starting with access granted.
    std::shared_ptr<test::FakeScreenAccess> screenAccess = std::make_shared<test::FakeScreenAccess>(true);
};

TEST_F(LibraryChromeTest, CategoryCountsCoverTheWholeLibraryWhateverTheSearch)
{
    const auto view = makeView();
    LibrarySidebar* sidebar = view->sidebar();
    const auto shownCounts = [&] {
        std::array<QString, 4> texts;
        for (std::size_t index = 0; index < 4; ++index) {
            // Reads the number a row really shows, in the order of categories(), so a row that was
            // not refreshed fails here even if the model's count is right.
            texts[index] = SidebarButtonStyle::trailingText(sidebar->row(LibrarySidebar::categories()[index]));
        }
        return texts;
    };
    using Texts = std::array<QString, 4>;
    EXPECT_EQ(shownCounts(), (Texts{"0", "0", "0", "0"}));
    EXPECT_TRUE(sidebar->row(QStringLiteral("All captures"))->isChecked());

    CaptureItem favouriteShot = screenshot(QStringLiteral("Release notes"), QColor());
    favouriteShot.favorite = true;
    CaptureItem favouriteVideo = recordingItem(screenshot(QStringLiteral("Demo"), QColor()));
    favouriteVideo.favorite = true;
    const CaptureItem plainVideo = recordingItem(screenshot(QStringLiteral("Walkthrough"), QColor()));
    // Four items make 4 in all: two are favourites, two are recordings and two are screenshots.
    // The groups overlap, as a favourite also counts under its kind, so the last three numbers add
    // up to more than 4.
    model->setItems({favouriteShot, favouriteVideo, plainVideo, screenshot(QStringLiteral("Login"), QColor())});
    settle();
    EXPECT_EQ(shownCounts(), (Texts{"4", "2", "2", "2"}));
    // No title contains this word, so a count taken from the search result would drop to 0.
    model->setSearch(QStringLiteral("zebra"));
    settle();
    EXPECT_EQ(shownCounts(), (Texts{"4", "2", "2", "2"}));
    EXPECT_EQ(LibrarySidebar::counts(model->items()), (std::array<int, 4>{4, 2, 2, 2}));
}

TEST_F(LibraryChromeTest, ACategoryRowSelectsItsCategoryAndStaysHighlightedWhenClickedAgain)
{
    const auto view = makeView();
    LibrarySidebar* sidebar = view->sidebar();
    QPushButton* favourites = sidebar->row(QStringLiteral("Favorites"));
    // The second pass matters: a plain checkable button would switch itself off when clicked
    // again, leaving no row highlighted although the category is unchanged.
    for (int click = 0; click < 2; ++click) {
        QTest::mouseClick(favourites, Qt::LeftButton);
        settle();
        EXPECT_EQ(model->category(), QStringLiteral("Favorites"));
        for (const QString& title : LibrarySidebar::categories()) {
            EXPECT_EQ(sidebar->row(title)->isChecked(), title == QLatin1String("Favorites")) << title.toStdString();
        }
        EXPECT_EQ(view->header()->title()->text(), QStringLiteral("Favorites"));
    }
}

TEST_F(LibraryChromeTest, SidebarRowsOpenTheSheetsAndTheShellWindowsOrStartTheirTools)
{
    const auto view = makeView();
    LibrarySidebar* sidebar = view->sidebar();
    // Ctrl+, opens the settings sheet from anywhere in the window; the row is never shown selected.
    QPushButton* settingsRow = sidebar->row(QStringLiteral("Settings"));
    EXPECT_EQ(SidebarButtonStyle::trailingText(settingsRow), QStringLiteral("Ctrl+,"));
    view->activateWindow();
    // Qt delivers a window's shortcuts only while that window is active, so the key must not be
    // sent before activation. It goes to the search field to show that a focused text field does
    // not swallow it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    QTest::keyClick(view->header()->searchField()->lineEdit(), Qt::Key_Comma, Qt::ControlModifier);
    EXPECT_TRUE(test::eventually([&] { return view->settings(); }));
    EXPECT_FALSE(settingsRow->isChecked());
    view->setSettings(false);
    settle();
    // Objects released with deleteLater wait for a deferred-delete event, which is sent here
    // explicitly. The closed sheet is thus gone before the rows beneath it are clicked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Without the shell's hooks the rows that open its windows do nothing.
    for (const char* title : {"Recent captures", "Vesk Cloud", "Report a bug"}) {
        QTest::mouseClick(sidebar->row(QString::fromUtf8(title)), Qt::LeftButton);
    }
    // The hooks are set after the window was built, so the rows have to look them up at click
    // time. The list then holds three entries, not six, as the first round of clicks left no
    // trace.
    QStringList opened;
    view->onRecentCaptures = [&] { opened.append(QStringLiteral("recent")); };
    view->onCloud = [&] { opened.append(QStringLiteral("cloud")); };
    view->onBugReport = [&] { opened.append(QStringLiteral("bug")); };
    for (const char* title : {"Recent captures", "Vesk Cloud", "Report a bug"}) {
        QTest::mouseClick(sidebar->row(QString::fromUtf8(title)), Qt::LeftButton);
    }
    EXPECT_EQ(opened, (QStringList{"recent", "cloud", "bug"}));

    // Created only now, so the list holds nothing but the two tool rows clicked next.
    ControllerRequests requests;
    QTest::mouseClick(sidebar->row(QStringLiteral("All-in-one capture")), Qt::LeftButton);
    QTest::mouseClick(sidebar->row(QStringLiteral("Extract text / QR")), Qt::LeftButton);
    EXPECT_EQ(requests.seen, (QStringList{"allInOne", captureRequest(CaptureMode::text)}));

    QTest::mouseClick(sidebar->row(QStringLiteral("Combine images")), Qt::LeftButton);
    EXPECT_TRUE(view->combine());
    view->setCombine(false);
}

TEST_F(LibraryChromeTest, MenusShowShortcutTextsAndUnassignedOnesAsADash)
{
    // Both changes come before the window exists and so test what the menu shows when first built.
    // The repeat action is given a key on purpose: its menu entry is still expected without one.
    ASSERT_TRUE(shortcuts->set(CaptureAction::area, std::nullopt));
    ASSERT_TRUE(shortcuts->set(CaptureAction::repeatArea, CaptureShortcut{7, CaptureShortcut::command, QStringLiteral("X")}));
    const auto view = makeView();
    ScreenshotButtonGroup* group = view->header()->screenshotGroup();
    EXPECT_EQ(group->mainButton()->toolTip(), QStringLiteral("Capture an area · —"));
    // The menu entry is title, five spaces, then the shortcut text. Other tests cut the title off
    // at the same five spaces, so the gap has to stay the same in all of them.
    const auto keys = [&](CaptureAction action) { return QStringLiteral("     ") + shortcuts->label(action); };
    QStringList texts;
    for (QAction* item : group->options()->pullDownMenu()->actions()) {
        // Qt reads a single & in an action's text as a mnemonic mark, so a visible one is stored
        // doubled and is turned back for the comparison. The replacement works on a returned copy,
        // so the action keeps its text.
        texts.append(item->isSeparator() ? QStringLiteral("-") : item->text().replace(QStringLiteral("&&"), QStringLiteral("&")));
    }
    EXPECT_EQ(texts, (QStringList{
                         "All-in-one capture" + keys(CaptureAction::allInOne),
                         QStringLiteral("Capture area     —"),
                         "Freeze & capture area" + keys(CaptureAction::frozenArea),
                         "Capture window" + keys(CaptureAction::window),
                         "Capture display" + keys(CaptureAction::display),
                         "-",
                         "Scrolling capture" + keys(CaptureAction::scroll),
                         "Horizontal scrolling" + keys(CaptureAction::scrollHorizontal),
                         "Repeat last area",
                     }));
    // The expected texts above come from label() itself, so they would also match if every label
    // were a dash. This shows that an assigned action gives a real text.
    EXPECT_NE(shortcuts->label(CaptureAction::window), QStringLiteral("—"));

    // A changed shortcut shows at once, in the menu, the tooltip and the onboarding chips.
    ASSERT_TRUE(shortcuts->set(CaptureAction::text, std::nullopt));
    ASSERT_TRUE(shortcuts->set(CaptureAction::area, CaptureShortcut{21, CaptureShortcut::command, QStringLiteral("4")}));
    // There is no settle() between the change and these checks, so the texts have to be updated
    // within set() itself and not on a later pass of the event loop.
    EXPECT_EQ(group->mainButton()->toolTip(), "Capture an area · " + shortcuts->label(CaptureAction::area));
    EXPECT_EQ(group->option(QStringLiteral("Capture area"))->text(), "Capture area" + keys(CaptureAction::area));
    const auto& chips = view->emptyState()->chips();
    EXPECT_EQ(chips[0]->title(), QStringLiteral("Area"));
    EXPECT_EQ(chips[0]->keys(), shortcuts->label(CaptureAction::area));
    EXPECT_EQ(chips[1]->keys(), shortcuts->label(CaptureAction::window));
    EXPECT_EQ(chips[2]->title(), QStringLiteral("Text"));
    EXPECT_EQ(chips[2]->keys(), QStringLiteral("—"));
}

TEST_F(LibraryChromeTest, HeaderItemsReachTheirControllers)
{
    const auto view = makeView();
    LibraryHeader* header = view->header();
    ScreenshotButtonGroup* group = header->screenshotGroup();
    ControllerRequests requests;
    QTest::mouseClick(group->mainButton(), Qt::LeftButton);
    // The scrolling items have a test of their own: the screenshots started here keep them busy.
    for (QAction* item : group->options()->pullDownMenu()->actions()) {
        // Leaving out the first letter matches both \"Scrolling capture\" and \"Horizontal
        // scrolling\", whose capitals differ.
        if (!item->isSeparator() && !item->text().contains(QStringLiteral("crolling"))) item->trigger();
    }
    // A recorder that is busy already hears the requests and starts nothing.
    Recorder::shared().starting = true;
    for (QAction* item : header->recordMenu()->pullDownMenu()->actions()) item->trigger();
    Recorder::shared().starting = false;
    // The first area request comes from the main button and the second from the menu's own area
    // entry, with the all-in-one entry between them because it heads the menu. The three recording
    // requests close the list although the recorder was marked busy.
    EXPECT_EQ(requests.seen, (QStringList{
                                 captureRequest(CaptureMode::area),
                                 "allInOne",
                                 captureRequest(CaptureMode::area),
                                 captureRequest(CaptureMode::frozenArea),
                                 captureRequest(CaptureMode::window),
                                 captureRequest(CaptureMode::display),
                                 captureRequest(CaptureMode::repeatArea),
                                 recordRequest(RecordingMode::display),
                                 recordRequest(RecordingMode::window),
                                 recordRequest(RecordingMode::area),
                             }));
    QStringList recordTitles;
    for (QAction* item : header->recordMenu()->pullDownMenu()->actions()) recordTitles.append(item->text().replace(QStringLiteral("&&"), QStringLiteral("&")));
    EXPECT_EQ(recordTitles, (QStringList{"Record display", "Record window…", "Record area…"}));
}

// While a menu is open the pointer leaves for it unseen by the button that opened it: the button must not
// keep a hover or pressed look once the menu was used.
TEST_F(LibraryChromeTest, MenuButtonsLookAtRestAfterTheirMenuWasUsed)
{
    const CaptureItem shot = screenshot(QStringLiteral("First"), QColor());
    model->setItems({shot});
    struct Case {
        const char* name;
        // The button in a view, and what must look as before.
        std::function<std::pair<PullDownButton*, QWidget*>(LibraryView&)> parts;
        QStringList items;
    };
    ControllerRequests requests;
    for (const Case& c : std::initializer_list<Case>{
             {"Screenshot menu segment",
              [](LibraryView& view) {
                  ScreenshotButtonGroup* group = view.header()->screenshotGroup();
                  return std::pair<PullDownButton*, QWidget*>(group->options(), group);
              },
              {QStringLiteral("Freeze & capture area"), QStringLiteral("Repeat last area")}},
             {"card actions",
              [&](LibraryView& view) {
                  auto* actions = view.captureGrid()->card(shot.id)->findChild<PullDownButton*>(QStringLiteral("actions"));
                  return std::pair<PullDownButton*, QWidget*>(actions, actions);
              },
              {QStringLiteral("Show in File Manager"), QStringLiteral("Open")}},
         }) {
        // A window of its own for each: the first use of a menu in a window is the one that shows the fault.
        const auto view = makeView();
        const auto [button, look] = c.parts(*view);
        // The reference picture is taken before the pointer touches the button. The comparison is
        // exact to the pixel, so a leftover hover shade is enough to fail.
        const QImage rest = look->grab().toImage();
        for (const QString& title : c.items) {
            SCOPED_TRACE(testing::Message() << c.name << ", after " << title.toStdString());
            QMenu* menu = button->pullDownMenu();
            // Once the menu is up: the pointer goes to the item and clicks it.
            QObject::connect(menu, &QMenu::aboutToShow, menu, [&] {
                QTimer::singleShot(0, menu, [&] {
                    QAction* item = nullptr;
                    for (QAction* action : menu->actions()) {
                        // Compares the bare title, with the doubled ampersand undone and the
                        // shortcut after the five spaces cut off, so \"Freeze && capture area\"
                        // plus its keys matches \"Freeze & capture area\".
                        if (action->text().replace(QStringLiteral("&&"), QStringLiteral("&")).section(QStringLiteral("     "), 0, 0) == title) item = action;
                    }
                    // A failed assertion returns from this lambda alone, not from the test, but it
                    // keeps the missing item from being used below.
                    ASSERT_TRUE(item);
                    const QPoint at = menu->actionGeometry(item).center();
                    QTest::mouseMove(menu, at);
                    QTest::mouseClick(menu, Qt::LeftButton, {}, at);
                    // Makes sure the menu is down even if the click did not close it, as the
                    // checks that follow need the button on its own.
                    menu->close();
                });
            }, Qt::SingleShotConnection);
            // Moving onto the button first gives it the hover look that has to be gone again
            // afterwards.
            QTest::mouseMove(button);
            QTest::mouseClick(button, Qt::LeftButton);
            settle();
            EXPECT_FALSE(menu->isVisible());
            EXPECT_TRUE(look->grab().toImage() == rest) << "it looks as before";
        }
    }
    // The two requests come from the first case. The card's entries reach no controller: one
    // reveals the file on the fake desktop and the other opens the item, each exactly once.
    EXPECT_EQ(requests.seen, (QStringList{captureRequest(CaptureMode::frozenArea), captureRequest(CaptureMode::repeatArea)}));
    EXPECT_EQ(desktop->revealed, (QStringList{inLibrary(shot.filename)}));
    EXPECT_EQ(edited.size(), 1);
}

TEST_F(LibraryChromeTest, TheHeaderScrollingItemsStartTheSharedScrollingCapture)
{
    const auto view = makeView();
    // Puts fake sources under the shared scrolling capture for the length of this test, so
    // starting it needs no real screen. It also notes the axis of each start.
    test::FakeScrollingSources scrolling(ScrollingCapture::shared());
    QStringList titles;
    for (QAction* item : view->header()->screenshotGroup()->options()->pullDownMenu()->actions()) {
        if (item->isSeparator() || !item->text().contains(QStringLiteral("crolling"))) continue;
        titles.append(item->text().replace(QStringLiteral("&&"), QStringLiteral("&")).section(QStringLiteral("     "), 0, 0));
        item->trigger();
        // The state is read from the shared model because the header's items drive the shared
        // capture, which reports there.
        EXPECT_TRUE(AppModel::shared().scrolling());
        // The running capture is brought to its end before the next item is triggered, so the
        // horizontal start meets an idle controller.
        ASSERT_TRUE(scrolling.end());
    }
    EXPECT_EQ(titles, (QStringList{"Scrolling capture", "Horizontal scrolling"}));
    EXPECT_EQ(scrolling.axes, (QList<ScrollAxis>{ScrollAxis::vertical, ScrollAxis::horizontal}));
}

TEST_F(LibraryChromeTest, TheBusyRuleDisablesOnlyTheCaptureControls)
{
    const auto view = makeView();
    LibraryHeader* header = view->header();
    // The four states are tried one at a time, since each must be enough to disable the capture
    // controls by itself.
    for (const char* name : {"recording", "preparingRecording", "scrolling", "frozenCaptureActive"}) {
        // setProperty returns true only for a property the class declares. A misspelt name would
        // merely add a dynamic property and return false, and the assertion catches that.
        ASSERT_TRUE(model->setProperty(name, true)) << name;
        settle();
        EXPECT_TRUE(LibraryHeader::captureBusy(*model)) << name;
        EXPECT_FALSE(header->screenshotGroup()->mainButton()->isEnabled()) << name;
        EXPECT_FALSE(header->screenshotGroup()->options()->isEnabled()) << name;
        EXPECT_FALSE(header->recordMenu()->isEnabled()) << name;
        EXPECT_TRUE(header->importButton()->isEnabled()) << name;
        EXPECT_TRUE(header->searchField()->lineEdit()->isEnabled()) << name;
        // Starting a screenshot from the onboarding view is left to the controller to refuse.
        EXPECT_TRUE(view->emptyState()->screenshotButton()->isEnabled()) << name;
        // Switched off again before the next name, or the controls could stay disabled because of
        // the previous state. The checks after it show that they also come back.
        model->setProperty(name, false);
        settle();
        EXPECT_TRUE(header->screenshotGroup()->mainButton()->isEnabled()) << name;
        EXPECT_TRUE(header->recordMenu()->isEnabled()) << name;
    }
}

TEST_F(LibraryChromeTest, TheSearchFieldWritesEveryKeystrokeAndItsClearButtonEmptiesIt)
{
    const auto view = makeView();
    LibrarySearchField* field = view->header()->searchField();
    EXPECT_TRUE(field->clearButton()->isHidden());
    QStringList written;
    QObject::connect(model.get(), &AppModel::searchChanged, [&] { written.append(model->search()); });
    QTest::keyClicks(field->lineEdit(), QStringLiteral("ab"));
    // One change per key, first \"a\" and then \"ab\": the search is written at once and not held
    // back until typing pauses.
    EXPECT_EQ(written, (QStringList{"a", "ab"}));
    EXPECT_FALSE(field->clearButton()->isHidden());
    QTest::mouseClick(field->clearButton(), Qt::LeftButton);
    EXPECT_EQ(model->search(), QString());
    EXPECT_EQ(field->lineEdit()->text(), QString());
    EXPECT_TRUE(field->clearButton()->isHidden());
}

TEST_F(LibraryChromeTest, TheRecordingBannerFollowsItsStateTable)
{
    model->setRecording(true);
    // Markup in a source name must reach the label as it is, so the expected text below contains
    // the angle brackets.
    model->setRecordingSource(QStringLiteral("<b>Display 1</b>"));
    model->setStatus(QStringLiteral("Pausing recording…"));
    const auto view = makeView();
    RecordingBanner* banner = view->banners()->recordingBanner();
    struct Case {
        bool finalizing, transition, paused;
        RecordingBanner::Row row;
        bool progress;
        const char* symbol; // empty: the progress mark shows instead
        QString text;
        bool controls;
        const char* pauseTitle;
        bool restartAndPauseEnabled;
    };
    // The states rank finalizing, transition, paused, recording: the first case has all three
    // flags set and still shows finalizing. The pause button's title follows the paused flag
    // alone, so it reads Resume there even though the controls are hidden. A transition keeps the
    // controls in view but disables restart and pause.
    const Case cases[] = {
        {true, true, true, RecordingBanner::Row::finalizing, true, "", QStringLiteral("Saving your recording…"), false,
         "Resume", false},
        {false, true, true, RecordingBanner::Row::transition, true, "", QStringLiteral("Pausing recording…"), true,
         "Resume", false},
        {false, true, false, RecordingBanner::Row::transition, true, "", QStringLiteral("Pausing recording…"), true,
         "Pause", false},
        {false, false, true, RecordingBanner::Row::paused, false, "pause.circle.fill", QStringLiteral("Recording paused"),
         true, "Resume", true},
        {false, false, false, RecordingBanner::Row::recording, false, "record.circle.fill",
         QStringLiteral("<b>Display 1</b>"), true, "Pause", true},
    };
    for (const Case& c : cases) {
        // Names the case in failures by its flags, for example 110 for finalizing and in
        // transition but not paused.
        const std::string label = std::to_string(c.finalizing) + std::to_string(c.transition) + std::to_string(c.paused);
        model->setFinalizingRecording(c.finalizing);
        model->setRecordingTransition(c.transition);
        model->setRecordingPaused(c.paused);
        settle();
        EXPECT_EQ(RecordingBanner::row(c.finalizing, c.transition, c.paused), c.row) << label;
        EXPECT_EQ(banner->progress()->isVisible(), c.progress) << label;
        EXPECT_EQ(banner->symbol()->isVisible(), !c.progress) << label;
        // The symbol's name is compared only while it is on show. With the progress mark in its
        // place the table holds an empty text, which is no expectation.
        if (!c.progress) { EXPECT_EQ(banner->symbol()->property("vesk.symbol").toString().toStdString(), c.symbol) << label; }
        EXPECT_EQ(banner->statusText()->text(), c.text) << label;
        EXPECT_EQ(banner->elapsed()->isVisible(), c.controls) << label;
        for (QPushButton* button : {banner->restartButton(), banner->pauseButton(), banner->stopButton()}) {
            EXPECT_EQ(button->isVisible(), c.controls) << label;
        }
        EXPECT_EQ(banner->pauseButton()->text().toStdString(), c.pauseTitle) << label;
        EXPECT_EQ(banner->restartButton()->isEnabled(), c.restartAndPauseEnabled) << label;
        EXPECT_EQ(banner->pauseButton()->isEnabled(), c.restartAndPauseEnabled) << label;
        // Stop stays enabled in all five cases, also during a transition, and while finalizing it
        // is merely hidden.
        EXPECT_TRUE(banner->stopButton()->isEnabled()) << label;
    }
}

TEST_F(LibraryChromeTest, StopAndSaveCancelsAStartStillUnderWayAndStopsARunningRecording)
{
    using Stop = RecordingBanner::StopAction;
    struct Case {
        bool starting, preparing, recording;
        Stop expected;
    };
    // A running recording wins: with all three flags set the session is stopped. Without one,
    // either a start or a preparation is enough to cancel. With nothing going on, the answer falls
    // back to stopping the session.
    const Case cases[] = {
        {true, false, false, Stop::cancelPreparation}, {false, true, false, Stop::cancelPreparation},
        {true, true, true, Stop::stopSession},         {false, false, true, Stop::stopSession},
        {false, false, false, Stop::stopSession},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RecordingBanner::stopDecision(c.starting, c.preparing, c.recording), c.expected)
            << c.starting << c.preparing << c.recording;
    }

    model->setRecording(true);
    const auto view = makeView();
    auto& recorder = Recorder::shared();
    recorder.starting = true;
    recorder.preparation = std::make_shared<CancellableTask>();
    // A second owner of the task, so its cancelled state can still be read if the recorder lets go
    // of its own pointer during stop().
    const std::shared_ptr<CancellableTask> preparation = recorder.preparation;
    // Recording was on while the window was built and is off now, so stop() has to decide by the
    // state at the time of the call. It is called directly, which leaves the banner's visibility
    // out of the matter.
    model->setRecording(false);
    view->banners()->recordingBanner()->stop();
    EXPECT_TRUE(preparation->isCancelled());
    EXPECT_TRUE(recorder.session().isIdle()) << "nothing was stopped";
    recorder.starting = false;
    recorder.preparation.reset();
}

TEST_F(LibraryChromeTest, SeveralBannersShowAtOnceInTableOrder)
{
    const auto view = makeView();
    LibraryBanners* banners = view->banners();
    EXPECT_TRUE(banners->shown().isEmpty());
    EXPECT_EQ(banners->height(), 0);

    // The frozen state is set before the preparing one, yet the preparing banner is expected
    // first: the order is fixed and does not follow the order of events.
    model->setFrozenCaptureActive(true);
    model->setFrozenCaptureStatus(QStringLiteral("Choose an area on the frozen screen."));
    model->setPreparingRecording(true);
    settle();
    EXPECT_EQ(banners->shown(), (QList<QWidget*>{banners->preparingBanner(), banners->frozenBanner()}));
    EXPECT_EQ(banners->frozenStatus()->text(), QStringLiteral("Choose an area on the frozen screen."));

    // Both are changed because the window asks the platform again when the application becomes
    // active. With the fake still granting access, such a check could undo the model's value and
    // remove the banner.
    screenAccess->granted = false;
    model->setScreenAccess(false);
    model->setRecording(true);
    settle();
    const QList<QWidget*> expected{banners->permissionBanner(), banners->recordingBanner(), banners->preparingBanner(),
                                   banners->frozenBanner()};
    EXPECT_EQ(banners->shown(), expected);
    for (int index = 1; index < expected.size(); ++index) {
        // The bottom of a QRect is its last row, so a strictly smaller value means that
        // neighbouring banners do not overlap by even one pixel.
        EXPECT_LT(expected[index - 1]->geometry().bottom(), expected[index]->geometry().top()) << index;
    }
    // The banners sit between the header and the content.
    EXPECT_GT(banners->mapTo(view.get(), QPoint()).y(), view->header()->mapTo(view.get(), QPoint()).y());
    EXPECT_LT(banners->mapTo(view.get(), QPoint()).y(), view->content()->mapTo(view.get(), QPoint()).y());
    EXPECT_FALSE(banners->permissionBanner()->findChild<QPushButton*>(QStringLiteral("enableCapture"))->isHidden());

    screenAccess->granted = true;
    model->setScreenAccess(true);
    settle();
    EXPECT_EQ(banners->shown().first(), banners->recordingBanner());
}

TEST_F(LibraryChromeTest, FrozenCancelEndsTheFreezeAndFinishesItsSelectorWithNoRectangle)
{
    model->setFrozenCaptureActive(true);
    const auto view = makeView();
    auto* cancel = view->banners()->frozenBanner()->findChild<QPushButton*>(QStringLiteral("cancelFrozenCapture"));
    ASSERT_TRUE(cancel);
    auto& capture = CaptureController::shared();
    int finished = 0;
    // Starts out with a rectangle so that the empty value at the end can only have come from the
    // callback. An optional that began empty would pass even if the callback handed over nothing
    // new.
    std::optional<QRectF> handed = QRectF(1, 2, 3, 4);
    RegionSelector selector(QString(), {}, std::nullopt, false, [&](std::optional<QRectF> rect) {
        ++finished;
        handed = rect;
    });
    // The controller gets a plain pointer and no ownership: the selector belongs to this test, and
    // TearDown clears the pointer.
    capture.selector = &selector;

    // No freeze running: nothing happens, the selector stays open.
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_EQ(finished, 0);

    // The task is what marks a freeze as running: the same button that did nothing before now
    // cancels it and finishes the selector. The second pointer keeps the task readable after the
    // controller drops its own.
    capture.frozenTask = std::make_shared<CancellableTask>();
    const std::shared_ptr<CancellableTask> task = capture.frozenTask;
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_TRUE(task->isCancelled());
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(handed.has_value());
}

TEST_F(LibraryChromeTest, AnEmptyLibraryShowsTheOnboardingView)
{
    // A recording under way brings up a banner but is not yet an item, so the library still counts
    // as empty and shows the onboarding view.
    model->setRecording(true);
    const auto view = makeView();
    OnboardingView* onboarding = view->emptyState();
    EXPECT_EQ(view->content(), onboarding);
    EXPECT_EQ(onboarding->title()->text(), QStringLiteral("Your next great screenshot\nstarts here."));
    EXPECT_EQ(onboarding->subtitle()->text(),
              QStringLiteral("Take screenshots. Record your screen.\nAdd clarity, then copy or export to share."));
    EXPECT_TRUE(onboarding->title()->alignment() & Qt::AlignHCenter);
    EXPECT_EQ(onboarding->title()->textFormat(), Qt::PlainText);

    ControllerRequests requests;
    QTest::mouseClick(onboarding->screenshotButton(), Qt::LeftButton);
    EXPECT_EQ(requests.seen, QStringList{captureRequest(CaptureMode::area)});

    model->setItems({screenshot(QStringLiteral("First"), QColor())});
    // Applies the change at once, so the content can be checked without waiting for the event
    // loop.
    view->refreshNow();
    EXPECT_EQ(view->content(), view->captureGrid());
    model->setItems({});
    view->refreshNow();
    // Compared by pointer: emptying the library brings back the same onboarding view instead of
    // building another, so the pointer taken at the start stays valid.
    EXPECT_EQ(view->content(), onboarding);
}
