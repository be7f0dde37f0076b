// The library window's content: what the capture area shows for the category and search, the lazy grid,
// the footer, the sheets and the screen-access check.
#include "windows/LibraryFixture.h"

#include "quickaccess/QuickAccessPanel.h"
#include "quickaccess/QuickAccessPlacement.h"
#include "recording/RecordingAssembly.h"
#include "recording/RecordingRecovery.h"
#include "recording/RecordingWorkFolder.h"
#include "support/FakeClipboard.h"
#include "support/FakeDesktopAppearance.h"
#include "support/FakeScreenAccess.h"
#include "ui/Brand.h"
#include "ui/ContentPlaceholder.h"
#include "ui/PlainLabel.h"
#include "windows/BrandMark.h"
#include "windows/CaptureCard.h"
#include "windows/CaptureGrid.h"
#include "windows/CombineView.h"
#include "windows/SettingsContent.h"
#include "windows/SettingsView.h"
#include "windows/LibraryHeader.h"
#include "windows/LibraryView.h"

#include <QAction>
#include <QDialog>
#include <QGuiApplication>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <algorithm>

using namespace vesk;

// Builds the whole window content over the fixture's model and shortcut manager. A test may fill
// the model before or after makeView(); after it, the view needs a settle() or refreshNow() before
// the cards are counted.
class LibraryViewTest : public test::LibraryFixture {
protected:
    // The fixed size matters to the tests that count cards or lines, since it decides how many
    // fit. The view comes back shown and with its first events handled, so a test can read its
    // layout at once.
    std::unique_ptr<LibraryView> makeView()
    {
        auto view = std::make_unique<LibraryView>(*model, *shortcuts);
        view->resize(1190, 790);
        view->show();
        settle();
        return view;
    }
};

namespace {

} // namespace

// One view goes through a table of category and search pairs over a library with a single
// screenshot. A row either expects that one card or expects a placeholder with its title and
// symbol, and in both cases the summary and the count above the grid.
TEST_F(LibraryViewTest, TheCaptureAreaShowsTheSearchOrTheCategoryPlaceholderWhenNothingIsListed)
{
    model->setItems({screenshot(QStringLiteral("Release notes"), QColor())});
    const auto view = makeView();
    struct Case {
        const char* category;
        QString search;
        const char* summary;
        const char* count;
        QString placeholder; // empty: the grid lists the capture
        const char* symbol;
    };
    // Typed markup has to come back letter for letter in the placeholder's title. Were it read as
    // rich text, the search would turn bold and name a local file as an image.
    const QString markup = QStringLiteral("<b>x</b><img src=/etc/passwd>");
    const Case cases[] = {
        {"All captures", {}, "Screenshots & recordings", "1 capture", {}, ""},
        {"Screenshots", QStringLiteral("release"), "Screenshots", "1 capture", {}, ""},
        {"Favorites", {}, "Screenshots & recordings", "0 captures", QStringLiteral("No favorites yet"), "star"},
        {"Recordings", {}, "Screen recordings", "0 captures", QStringLiteral("No screen recordings yet"), "video"},
        {"All captures", QStringLiteral("zebra"), "Screenshots & recordings", "0 captures",
         QStringLiteral("No Results for “zebra”"), "magnifyingglass"},
        {"Favorites", QStringLiteral("zebra"), "Screenshots & recordings", "0 captures",
         QStringLiteral("No Results for “zebra”"), "magnifyingglass"},
        {"Recordings", markup, "Screen recordings", "0 captures", QStringLiteral("No Results for “%1”").arg(markup),
         "magnifyingglass"},
    };
    CaptureGrid* grid = view->captureGrid();
    for (const Case& c : cases) {
        const std::string label = std::string(c.category) + " / " + c.search.toStdString();
        // Both values are set for each row, the empty search too, so nothing lingers from the row
        // before: the third row's empty search clears the "release" that the second row left.
        model->setCategory(QString::fromUtf8(c.category));
        model->setSearch(c.search);
        settle();
        // The grid stays the content even with no hits. The placeholder belongs to the grid,
        // unlike the onboarding of an empty library, which takes the grid's place.
        EXPECT_EQ(view->content(), grid) << label;
        EXPECT_EQ(grid->summaryTitle()->text().toStdString(), c.summary) << label;
        EXPECT_EQ(grid->countLabel()->text().toStdString(), c.count) << label;
        EXPECT_EQ(grid->placeholder()->isVisible(), !c.placeholder.isEmpty()) << label;
        EXPECT_EQ(grid->cards().size(), c.placeholder.isEmpty() ? 1 : 0) << label;
        if (c.placeholder.isEmpty()) continue;
        EXPECT_EQ(grid->placeholder()->titleLabel()->text(), c.placeholder) << label;
        EXPECT_EQ(grid->placeholder()->symbol().toStdString(), c.symbol) << label;
    }
    // Asked directly, because the table cannot reach all of these texts: the library's one record
    // is a screenshot, so "Screenshots" with no search is never empty there.
    EXPECT_EQ(LibraryView::filteredPlaceholder(QStringLiteral("Recordings"), {}).description,
              QStringLiteral("Choose Record screen to record a display, window or area."));
    EXPECT_EQ(LibraryView::filteredPlaceholder(QStringLiteral("Screenshots"), {}).title, QStringLiteral("No screenshots yet"));
}

// Goes from empty to one capture and back to empty on the same view, so the onboarding has to give
// way to the grid and also return.
TEST_F(LibraryViewTest, AnEmptyLibraryShowsTheOnboardingInPlaceOfTheWholeCaptureArea)
{
    const auto view = makeView();
    EXPECT_EQ(view->content()->objectName(), QStringLiteral("emptyState"));
    EXPECT_FALSE(view->captureGrid()->isVisible());

    model->setItems({screenshot(QStringLiteral("First"), QColor())});
    // refreshNow() brings the content up to date within the call, so the checks below need no
    // settle().
    view->refreshNow();
    EXPECT_EQ(view->content(), view->captureGrid());
    EXPECT_EQ(view->captureGrid()->cards().size(), 1);
    model->setItems({});
    view->refreshNow();
    EXPECT_EQ(view->content()->objectName(), QStringLiteral("emptyState"));
}

// Guards the cost of a large library: cards exist for the rows near the visible part, and
// scrolling must reuse them rather than add to them. The limits are loose, so small layout changes
// pass while one card per record fails at once.
TEST_F(LibraryViewTest, TenThousandCapturesMakeCardsOnlyForTheRowsInReach)
{
    QList<CaptureItem> items;
    // An invalid colour makes records without picture files, which spares the test ten thousand
    // PNG writes.
    for (int index = 0; index < 10000; ++index) items.append(screenshot(QStringLiteral("Capture %1").arg(index), QColor()));
    model->setItems(items);
    const auto view = makeView();
    CaptureGrid* grid = view->captureGrid();
    const auto shown = grid->cards();
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_LT(shown.size(), 40);
    EXPECT_EQ(shown.first()->item().id, items.first().id);
    const int cardsOnFirstScreen = int(shown.size());

    // Jumps from the first row to the last in one step, so none of the first screen's cards can
    // still be in reach.
    grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());
    settle();
    EXPECT_TRUE(grid->card(items.last().id));
    EXPECT_FALSE(grid->card(items.first().id));
    // The bottom of the list may need slightly more cards than the top did; four is the most
    // allowed.
    EXPECT_LE(grid->cards().size(), cardsOnFirstScreen + 4);
    // findChildren also returns hidden children, so cards in use and retired ones are counted
    // together. With 12 cards on the first screen the limit would be 2 * 12 + 8 = 32.
    EXPECT_LE(grid->cardLayer()->findChildren<CaptureCard*>().size(), 2 * cardsOnFirstScreen + 8)
        << "retired cards are reused, not piled up";
    // A card in reach sits where it can be seen when scrolled to.
    const CaptureCard* last = grid->card(items.last().id);
    EXPECT_TRUE(last->isVisible());
    // A reused card must have been laid out again for its new place, so its width has to match
    // that of the others.
    EXPECT_EQ(last->width(), grid->cards().first()->width());
}

// Walks the focus through 14 cards with Tab and back with Shift+Tab. Since cards are reused, the
// order in which the widgets were made says nothing about where they stand, and the tab order has
// to follow the records instead.
TEST_F(LibraryViewTest, TabGoesThroughTheCardsInReadingOrderScrollingOnlyAsFarAsEachCardNeeds)
{
    QList<CaptureItem> items;
    for (int index = 0; index < 60; ++index) items.append(screenshot(QStringLiteral("Capture %1").arg(index), QColor()));
    model->setItems(items);
    const auto view = makeView();
    CaptureGrid* grid = view->captureGrid();
    QScrollBar* scroll = grid->verticalScrollBar();
    // Down and back up: cards are retired and reused out of order.
    scroll->setValue(scroll->maximum());
    settle();
    scroll->setValue(0);
    settle();
    QApplication::setActiveWindow(view.get());
    // Key presses go to the focus widget, and there is none until the window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    view->header()->importButton()->setFocus(Qt::TabFocusReason);

    // Climbs from the focused widget through its parents to the card around it, so a button inside
    // a card counts as that card. Returns null when the focus is outside the cards, which also
    // ends the walk back.
    const auto cardHolding = [&](QWidget* focused) -> CaptureCard* {
        for (QWidget* widget = focused; widget; widget = widget->parentWidget()) {
            if (auto* card = qobject_cast<CaptureCard*>(widget)) return card;
        }
        return nullptr;
    };
    QList<QUuid> order;
    // Counts the stops outside the cards before the first card. One is allowed: the first raises
    // this to 1 and the loop goes on, a second raises it to 2 and falls through to the assertion.
    int beforeTheGrid = 0;
    int scrolls = 0;
    while (order.size() < 14) {
        const int before = scroll->value();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        settle();
        CaptureCard* card = cardHolding(QApplication::focusWidget());
        // The banner's button comes between the header and the grid.
        if (!card && order.isEmpty() && ++beforeTheGrid < 2) continue;
        ASSERT_TRUE(card) << "after " << order.size() << " cards the focus left the grid";
        // A card may hold several focus stops, so the same card twice running is entered once.
        // Coming back to an earlier card later would enter it again and fail the comparison with
        // the expected order.
        if (order.isEmpty() || order.last() != card->item().id) order.append(card->item().id);
        // The card's rectangle in the viewport's coordinates, where a card wholly in view lies
        // inside the viewport's own rectangle.
        const QRect shown(card->mapTo(grid->viewport(), QPoint(0, 0)), card->size());
        EXPECT_TRUE(grid->viewport()->rect().contains(shown)) << card->item().title.toStdString() << " is wholly in view";
        if (scroll->value() != before) {
            ++scrolls;
            // QRect::bottom() is the last row inside the rectangle, so a card flush with the lower
            // edge of a viewport 600 high has its bottom at 599. A smaller value would mean that
            // the grid had scrolled too far.
            EXPECT_EQ(shown.bottom(), grid->viewport()->height() - 1) << "scrolled no further than the card needs";
        }
    }
    QList<QUuid> expected;
    // The grid lists the records in the order the model was given them, so the 14 cards visited
    // must be the first 14 records.
    for (qsizetype index = 0; index < order.size(); ++index) expected.append(items[index].id);
    EXPECT_EQ(order, expected);
    // Without a scroll on the way, the check inside the loop would never have run and the test
    // would prove nothing about scrolling.
    EXPECT_GT(scrolls, 0) << "the walk reached rows below the first screen";

    // Back again with Shift+Tab, in the opposite order.
    QList<QUuid> back;
    // Starts from the card where the walk down stopped, so that card comes first in this list. The
    // loop ends at the first stop outside the cards.
    while (CaptureCard* card = cardHolding(QApplication::focusWidget())) {
        if (back.isEmpty() || back.last() != card->item().id) back.append(card->item().id);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        settle();
    }
    std::reverse(expected.begin(), expected.end());
    EXPECT_EQ(back, expected);
    EXPECT_FALSE(view->captureGrid()->isAncestorOf(QApplication::focusWidget())) << "out of the grid before its first card";
}

TEST_F(LibraryViewTest, TheFooterShowsTheStatusAsWrittenAndTheFolderButtonsOnlyWithAFolder)
{
    const auto view = makeView();
    // The tags must be shown as typed: a status sentence can carry names and paths, which are not
    // to be read as markup.
    model->setStatus(QStringLiteral("<i>Saved</i> 1 × 1 capture."));
    EXPECT_EQ(view->statusLabel()->text(), QStringLiteral("<i>Saved</i> 1 × 1 capture."));
    EXPECT_FALSE(view->recoveryButton()->isVisible());
    EXPECT_FALSE(view->keptRecordingButton()->isVisible());

    // The sentence is copied whole from the status line's menu.
    const auto clipboard = std::make_shared<test::FakeClipboard>();
    // The fake stands in just for this one copy and is taken out right after the trigger, before
    // its text is compared.
    Platform::setClipboard(clipboard);
    const QList<QAction*> actions = view->statusLabel()->actions();
    ASSERT_EQ(actions.size(), 1);
    EXPECT_EQ(actions.first()->text(), QStringLiteral("Copy"));
    actions.first()->trigger();
    Platform::setClipboard(nullptr);
    EXPECT_EQ(clipboard->storedText, QStringLiteral("<i>Saved</i> 1 × 1 capture."));

    const QString folder = root.filePath(QStringLiteral("Library/Recovery"));
    model->setRecoveryFolder(folder);
    ASSERT_TRUE(view->recoveryButton()->isVisible());
    EXPECT_EQ(view->recoveryButton()->text(), QStringLiteral("Recovery files"));
    view->recoveryButton()->click();
    // The fake desktop notes the folders it is asked to open and opens nothing, so the list shows
    // exactly what the clicks so far led to.
    EXPECT_EQ(desktop->openedFolders, QStringList{folder});
    model->setRecoveryFolder(std::nullopt);
    EXPECT_FALSE(view->recoveryButton()->isVisible());

    // A recording's kept folder opens from its button while it is there; once the user has deleted it, the
    // button goes.
    desktop->openedFolders.clear();
    const QString kept = root.filePath(QStringLiteral("cache/Vesk/Vesk-recording-3F2504E0-4F89-11D3-9A0C-0305E82C3301"));
    // Unlike the recovery folder above, this one is made on disk, because the button goes by
    // whether the kept folder is still there.
    ASSERT_TRUE(QDir().mkpath(kept));
    model->setKeptRecordingFolder(kept);
    ASSERT_TRUE(view->keptRecordingButton()->isVisible());
    EXPECT_EQ(view->keptRecordingButton()->text(), QStringLiteral("Kept recording"));
    view->keptRecordingButton()->click();
    EXPECT_EQ(desktop->openedFolders, QStringList{kept});
    ASSERT_TRUE(QDir(kept).removeRecursively());
    // The folder is gone but the button still shows, as nothing has looked since. This click finds
    // out: it opens nothing, so the list keeps its single entry, and it clears the model's folder,
    // which takes the button away.
    view->keptRecordingButton()->click();
    EXPECT_EQ(desktop->openedFolders, QStringList{kept});
    EXPECT_FALSE(model->keptRecordingFolder());
    EXPECT_FALSE(view->keptRecordingButton()->isVisible());

    // Several recordings kept, at this start or earlier ones: the button offers each, the newest first.
    QStringList folders;
    for (int index = 0; index < 2; ++index) {
        const std::unique_ptr<RecordingWorkFolder> work = RecordingWorkFolder::create(RecordingWorkFolder::home());
        // The work object goes at the end of each turn, and keep() lets its folder outlive it.
        // Prepending puts the second folder ahead of the first, which is the newest-first order
        // expected of the menu.
        work->keep();
        folders.prepend(work->path());
    }
    model->setKeptRecordingFolder(folders.first());
    desktop->openedFolders.clear();
    view->keptRecordingButton()->click();
    // With more than one folder to choose from, the click itself opens none; it leaves the choice
    // to the menu.
    EXPECT_TRUE(desktop->openedFolders.isEmpty());
    const QList<QAction*> offered = view->keptRecordingMenu()->actions();
    QStringList offeredFolders;
    // An entry carries its full path as the tooltip, which tells the folders apart whatever the
    // entry's text says.
    for (const QAction* action : offered) offeredFolders.append(action->toolTip());
    // The lists are compared whole, so an additional entry in the menu fails as surely as a
    // missing one or a wrong order.
    EXPECT_EQ(offeredFolders, folders);
    ASSERT_EQ(offered.size(), 2);
    offered[1]->trigger();
    EXPECT_EQ(desktop->openedFolders, QStringList{folders[1]});
    view->keptRecordingMenu()->close();
    // Kept folders outlast their objects, so the test deletes them itself; otherwise a later run
    // could find them on offer.
    for (const QString& folder : folders) RecordingWorkFolder::remove(folder);
    model->setKeptRecordingFolder(std::nullopt);

    // "Saved on this computer" stands beside a sentence only while saves reach the library.
    const auto* saved = view->findChild<QWidget*>(QStringLiteral("savedLocally"));
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->isVisible());
    model->setSavesToLibrary(false);
    EXPECT_FALSE(saved->isVisible());
    model->setSavesToLibrary(true);
    EXPECT_TRUE(saved->isVisible());

    // A long sentence wraps onto three lines and no more; the whole of it is the tooltip.
    const QString sentence = QStringLiteral("Could not save. ") + QString(60, QLatin1Char('x')).repeated(12);
    model->setStatus(sentence);
    settle();
    // Two line breaks make three lines. The tail is 60 * 12 = 720 letters without a space, far
    // more than fits, so the last line has to end in an ellipsis.
    EXPECT_EQ(view->statusLabel()->shownText().count(QLatin1Char('\n')), 2);
    EXPECT_TRUE(view->statusLabel()->shownText().endsWith(QStringLiteral("…")));
    EXPECT_FALSE(view->statusLabel()->toolTip().isEmpty());
}

// A floating panel of Vesk's (Recent captures in its corner) over the footer: the status line stands clear of
// it, whole, and takes the footer back when the panel goes.
TEST_F(LibraryViewTest, TheStatusLineKeepsOutFromUnderAFloatingPanel)
{
    // The status line is measured first without the panel, then with it, then after it has gone,
    // so the last check compares against the view's own earlier layout rather than a fixed number.
    const auto view = makeView();
    view->move(0, 0);
    const QString sentence = QStringLiteral("The sound server stopped at 0:05: this recording has no system audio or "
                                            "microphone audio from then on.");
    model->setStatus(sentence);
    settle();
    // Measured in screen coordinates, because the panel is a window of its own and its frame is
    // given in those.
    const auto statusFrame = [&] { return QRect(view->statusLabel()->mapToGlobal(QPoint(0, 0)), view->statusLabel()->size()); };
    const QRect whole = statusFrame();
    QWidget panel(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    // Overlaps the status line on purpose. The panel begins 250 pixels left of the line's right
    // edge and, being 340 wide, reaches past it; it starts 100 above the line's top and is 200
    // high, so it covers the line's upper 100 pixels.
    panel.setGeometry(QRect(whole.right() - 250, whole.top() - 100, 340, 200));
    panel.show();
    settle();
    EXPECT_FALSE(statusFrame().intersects(panel.frameGeometry()));
    // Wrapping puts line breaks where spaces were. Turning them back into spaces gives the
    // sentence again, provided no word was cut or left out.
    EXPECT_EQ(view->statusLabel()->shownText().replace(QLatin1Char('\n'), QLatin1Char(' ')).simplified().toStdString(),
              sentence.toStdString());

    panel.hide();
    settle();
    EXPECT_EQ(statusFrame().width(), whole.width());
}

// On a 1280 x 720 screen with Recent captures in its corner, each sentence a recording can end with is read
// whole, the paths of the files it kept too: the status line wraps onto more lines beside the panel.
TEST_F(LibraryViewTest, ARecordingsSentencesAreReadWholeBesideRecentCaptures)
{
    // The view set up below runs from 48 to 48 + 672 = 720, the bottom of this screen, so its
    // footer is level with a panel in the lower corner.
    const QRect screen(0, 0, 1280, 720);
    const auto view = makeView();
    // As the library window fits the screen, under its title and menu bars.
    view->setGeometry(QRect(45, 48, 1190, 672));
    // Placed as Recent captures is, whose placement counts up from the screen's bottom edge.
    const QRectF placed = QuickAccessPlacement::frame(QSizeF(QuickAccessPanel::panelWidth, QuickAccessPanel::panelHeight),
                                                      screen, QuickAccessCorner::bottomRight);
    QWidget panel(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    // Turns a distance from the bottom into one from the top. A panel 300 high placed 20 above the
    // edge has bottom() at 320, so its top lands at 720 - 320 = 400 and it ends at 700, again 20
    // above the edge.
    panel.setGeometry(QRectF(placed.x(), screen.height() - placed.bottom(), placed.width(), placed.height()).toRect());
    panel.show();
    settle();

    const QString id = QStringLiteral("3F2504E0-4F89-11D3-9A0C-0305E82C3301");
    const QString sound = QStringLiteral("/home/alexandra.lindqvist/.cache/Vesk/Vesk-recording-%1/sound-%1.mp4").arg(id);
    const QString lost = QStringLiteral("The sound server stopped at 0:05: this recording has no system audio or microphone audio from then on.");
    // Ends in a long path without spaces, the hardest thing to wrap in a narrow line; the last
    // entry of the list joins this sentence to the one before for the longest case.
    const QString full = QStringLiteral("Could not write the recording’s sound: the disk is full. ") + RecordingAssembly::soundKeptSentence(sound);
    const QString sentences[] = {
        lost,
        full,
        RecordingAssembly::soundApartSentence() + QLatin1Char(' ') + RecordingAssembly::soundKeptSentence(sound),
        RecordingRecovery::recoveredSentence(83) + QLatin1Char(' ') + RecordingRecovery::soundKeptSentence({sound}),
        lost + QLatin1Char(' ') + full,
    };
    for (const QString& sentence : sentences) {
        SCOPED_TRACE(sentence.toStdString());
        model->setStatus(sentence);
        settle();
        const PlainLabel* status = view->statusLabel();
        EXPECT_FALSE(QRect(status->mapToGlobal(QPoint(0, 0)), status->size()).intersects(panel.frameGeometry()));
        // Lines break at spaces or inside the path.
        const auto unbroken = [](QString text) { return text.remove(QLatin1Char('\n')).remove(QLatin1Char(' ')); };
        EXPECT_EQ(unbroken(status->shownText()).toStdString(), unbroken(sentence).toStdString());
        // The tooltip appears when a sentence had to be cut, so an empty one confirms that all of
        // it is on show.
        EXPECT_TRUE(status->toolTip().isEmpty());
    }

    // The whole footer back, three lines hold a sentence again.
    panel.hide();
    // The status line has to notice that the panel is gone before the next sentence is measured,
    // or that sentence would still be laid out for the narrow space.
    settle();
    model->setStatus(lost + QLatin1Char(' ') + QString(60, QLatin1Char('x')).repeated(12));
    settle();
    EXPECT_EQ(view->statusLabel()->shownText().count(QLatin1Char('\n')), 2);
}

// Opens and closes both sheets by each route: the flag's setter, the dialog's own reject, and the
// buttons inside. Whichever route is taken, settings() and combine() must tell whether their sheet
// is open.
TEST_F(LibraryViewTest, EachSheetIsBuiltAfreshAndItsFlagFollowsItsClosing)
{
    // The settings sheet follows the shared appearance; the desktop's scheme is faked for it.
    static const auto desktopAppearance = std::make_shared<test::FakeDesktopAppearance>();
    // Stays installed when the test ends. The fake is static, so it lives on for the tests that
    // follow in the same process.
    Platform::setDesktopAppearance(desktopAppearance);
    const auto view = makeView();
    // Makes a new list on each call and hands it over without a parent. It is found below among
    // the children of the sheet's shortcuts page.
    view->shortcutSettings = [] {
        auto* list = new QWidget;
        list->setObjectName(QStringLiteral("shortcutList"));
        return list;
    };
    view->setSettings(true);
    // A QPointer turns null when its dialog is destroyed, which lets the test tell a closed sheet
    // from one that was merely hidden.
    QPointer<QDialog> first = view->sheet();
    ASSERT_TRUE(first);
    ASSERT_TRUE(first->findChild<SettingsView*>());
    EXPECT_TRUE(first->findChild<SettingsView*>()->content(SettingsPage::shortcuts)->findChild<QWidget*>(QStringLiteral("shortcutList")));
    EXPECT_TRUE(view->settings());
    EXPECT_EQ(first->size(), QSize(760, 620));
    EXPECT_EQ(first->windowModality(), Qt::WindowModal);
    view->setCombine(true); // the window carries one sheet at a time
    EXPECT_FALSE(view->combine());

    first->reject();
    settle();
    // processEvents(), which settle() relies on, leaves deferred deletions waiting, so they are
    // delivered here by hand. Without this the pointer below would still be set.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(view->settings());
    EXPECT_TRUE(first.isNull());

    view->setCombine(true);
    ASSERT_TRUE(view->sheet());
    EXPECT_TRUE(view->combine());
    EXPECT_EQ(view->sheet()->size(), QSize(610, 540));
    view->setCombine(false);
    EXPECT_FALSE(view->combine());

    // The sheets close themselves: Done and Cancel.
    view->setSettings(true);
    // No settle() follows the click: the flag has to fall within the click itself, and the next
    // sheet is opened straight after it.
    view->sheet()->findChild<SettingsView*>()->doneButton()->click();
    EXPECT_FALSE(view->settings());
    view->setCombine(true);
    auto* combine = view->sheet()->findChild<CombineView*>();
    ASSERT_TRUE(combine);
    // This is the second combine sheet of the test, and it starts with nothing selected and the
    // vertical layout, as a newly built one does.
    EXPECT_TRUE(combine->selected().isEmpty());
    EXPECT_TRUE(combine->vertical());
    combine->cancelButton()->click();
    EXPECT_FALSE(view->combine());
}

TEST_F(LibraryViewTest, BecomingActiveChecksScreenAccessAgain)
{
    const auto access = std::make_shared<test::FakeScreenAccess>(true);
    Platform::setScreenAccess(access);
    const auto view = makeView();
    // The model is told the opposite of what the fake grants, so a true value afterwards can only
    // come from a new check.
    model->setScreenAccess(false);
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_TRUE(model->screenAccess());
    access->granted = false;
    // The fake no longer grants access, yet the model keeps its old answer: leaving the
    // application does not ask again, coming back to it does.
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_TRUE(model->screenAccess());
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_FALSE(model->screenAccess());
    Platform::setScreenAccess(nullptr);
}

// At more than twice the usual width, all the extra room has to go to the other columns.
TEST_F(LibraryViewTest, TheSidebarKeepsItsWidth)
{
    const auto view = makeView();
    view->resize(2400, 1400);
    settle();
    EXPECT_EQ(view->findChild<QWidget*>(QStringLiteral("sidebarColumn"))->width(), 216);
}

// Compares the widget's drawing at two sizes with the 128-point logo scaled by Qt. Drawing the
// logo anew for each size would give strokes of another weight, which the pixel count is there to
// catch.
TEST(BrandMark, StretchesTheLogoDrawnAtOneHundredTwentyEightPointsToItsFrame)
{
    const QImage logo = Brand::image(128, false, false).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (const int side : {32, 92}) {
        BrandMark mark;
        mark.resize(side, side);
        QImage shown(side, side, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds arbitrary memory, and rendering without flags paints no window
        // background, so the image has to be cleared first.
        shown.fill(Qt::transparent);
        mark.render(&shown, {}, {}, QWidget::RenderFlags());
        const QImage expected = logo.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        int far = 0;
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                const QColor a = shown.pixelColor(x, y);
                const QColor b = expected.pixelColor(x, y);
                // A pixel is far off when its alpha or its green differs by more than 48 of 255.
                // Smaller differences are expected where two scalers smooth the same edge.
                if (std::abs(a.alpha() - b.alpha()) > 48 || std::abs(a.green() - b.green()) > 48) ++far;
            }
        }
        // Fewer than one pixel in twenty may be far off. In whole numbers the limits are 1024 / 20
        // = 51 for side 32 and 8464 / 20 = 423 for side 92.
        EXPECT_LT(far, side * side / 20) << side; // the two smooth scalings differ on thin strokes only
        // Two blank pictures would agree perfectly, so the widget must also have drawn something.
        EXPECT_GT(std::count_if(shown.constBits(), shown.constBits() + shown.sizeInBytes(), [](uchar v) { return v != 0; }), 0);
    }
}

