/*
 * Drives the panel widget over a state object and reads its child widgets back by object name.
 * Control runs both ways: a change to the state must show in the widgets, while moving between
 * captures in the panel changes the state directly and requests such as copy or hide go out
 * through a callback that records them. The fixture's controller takes no part in this, so nothing
 * acts on a recorded request. Pictures load after the view is made, so tests that need one wait
 * for it.
 */
#include "QuickAccessFixture.h"

#include "quickaccess/QuickAccessPreview.h"
#include "quickaccess/QuickAccessState.h"
#include "quickaccess/QuickAccessThumbnail.h"
#include "quickaccess/QuickAccessView.h"
#include "support/Eventually.h"
#include "support/HostileText.h"
#include "ui/PlainLabel.h"
#include "ui/PlainText.h"
#include "ui/PullDownButton.h"

#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QStackedWidget>

namespace vesk::testing {
namespace {

class QuickAccessViewTest : public QuickAccessFixture {
protected:
    // Call it from a test body, as library() needs the model that SetUp creates. A second call
    // replaces the view; the new one is built before the old one is destroyed, so for a moment
    // both exist over the same state.
    void make()
    {
        // A null id in the record means that the action came without a capture.
        view = std::make_unique<QuickAccessView>(state, library(), [this](QuickAccessAction action, const std::optional<CaptureItem>& item) {
            sent.append({action, item ? item->id : QUuid()});
        });
        view->resize(368, 384);
        view->show();
    }

    // Looks up a descendant by type and object name. EXPECT_NE is used because ASSERT_NE returns
    // without a value and so fits only void functions; a missing widget is reported by name and
    // the null pointer is still returned.
    template <typename T>
    T* child(const char* name) const
    {
        T* found = view->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QString label(const char* name) const { return child<QLabel>(name)->text(); }
    QString plain(const char* name) const { return child<PlainLabel>(name)->text(); }
    QStringList menuTexts(const char* name) const
    {
        QStringList texts;
        // Qt menus read a single ampersand as a shortcut marker, so a literal one is stored
        // doubled. Undoing that turns "Edit && export…" into the "Edit & export…" a user sees. The
        // text is a copy, so the menu itself stays unchanged.
        for (const QAction* action : child<PullDownButton>(name)->pullDownMenu()->actions()) texts.append(action->text().replace(QStringLiteral("&&"), QStringLiteral("&")));
        return texts;
    }

    // Declared before the view and so destroyed after it, because the view works on this object
    // for its whole life.
    QuickAccessState state{8};
    std::unique_ptr<QuickAccessView> view;
    // Requests in the order they arrived, each with the id of the capture it was sent for.
    QList<std::pair<QuickAccessAction, QUuid>> sent;
};

TEST_F(QuickAccessViewTest, AScreenshotShowsItsKindPlaceSizeAndActions)
{
    const CaptureItem newest = screenshot(QStringLiteral("Newest"), {640, 480});
    const CaptureItem oldest = recording(QStringLiteral("Oldest"), 3);
    state.synchronize({newest, oldest});
    make();

    EXPECT_EQ(label("kind"), QStringLiteral("Screenshot"));
    EXPECT_EQ(child<QToolButton>("position")->text(), QStringLiteral("1 / 2"));
    EXPECT_EQ(child<QToolButton>("position")->accessibleName(), QStringLiteral("Recent captures, 1 of 2"));
    // List order runs from newest to oldest, so the first place has nothing newer to go to and the
    // last has nothing older.
    EXPECT_FALSE(child<QPushButton>("newer")->isEnabled());
    EXPECT_TRUE(child<QPushButton>("older")->isEnabled());
    EXPECT_EQ(plain("title"), QStringLiteral("Newest"));
    EXPECT_EQ(label("pixelSize"), QStringLiteral("640 × 480"));
    EXPECT_EQ(child<QPushButton>("edit")->toolTip(), QStringLiteral("Annotate screenshot · Ctrl+E"));
    EXPECT_EQ(child<QPushButton>("copy")->toolTip(), QStringLiteral("Copy image · Ctrl+C"));
    EXPECT_EQ(child<QPushButton>("save")->toolTip(), QStringLiteral("Save PNG · Ctrl+S"));
    EXPECT_EQ(menuTexts("more"), (QStringList{QStringLiteral("Preview\tSpace"), QStringLiteral("Open annotation editor"),
                                              QStringLiteral("Pin screenshot"), QStringLiteral("Show in File Manager")}));
    EXPECT_EQ(plain("hint"), QStringLiteral("Drag to share the image. Space to preview."));
    EXPECT_EQ(test::shownToolTip(child<QWidget>("hintRow")->toolTip()), QStringLiteral("Reopen this panel from Vesk → Recent Captures."));

    // The position menu marks the shown capture and selects another.
    const QList<QAction*> entries = child<PullDownButton>("position")->pullDownMenu()->actions();
    ASSERT_EQ(entries.size(), 2);
    // The check mark takes the place of the kind symbol on the shown capture; the other entry
    // keeps the symbol of its kind.
    EXPECT_EQ(entries[0]->property("vesk.symbol").toString(), QStringLiteral("checkmark"));
    EXPECT_EQ(entries[1]->property("vesk.symbol").toString(), QStringLiteral("video"));
    entries[1]->trigger();
    EXPECT_EQ(state.selectedID(), oldest.id);
    EXPECT_EQ(child<QToolButton>("position")->text(), QStringLiteral("2 / 2"));
    EXPECT_TRUE(child<QPushButton>("newer")->isEnabled());
    EXPECT_FALSE(child<QPushButton>("older")->isEnabled());

    child<QPushButton>("newer")->click();
    EXPECT_EQ(state.selectedID(), newest.id);
    child<QPushButton>("copy")->click();
    child<QPushButton>("hide")->click();
    // Only copy and hide are recorded. The menu choice and the click on "newer" changed the state
    // without a request.
    EXPECT_EQ(sent, (QList<std::pair<QuickAccessAction, QUuid>>{{QuickAccessAction::copy, newest.id}, {QuickAccessAction::hide, newest.id}}));
}

TEST_F(QuickAccessViewTest, OutsideTitlesShowAsWrittenInTheToolTipAndTheMenu)
{
    for (const QString& text : test::hostileTexts()) {
        // Longer than the panel is wide, so the label's own tool tip says it whole as well.
        const QString title = text + QStringLiteral(" from a window with a long title").repeated(3);
        SCOPED_TRACE(title.toStdString());
        // From the second round on, the view of the previous title is still alive here and sees
        // this change before make() replaces it.
        state.synchronize({screenshot(title, {64, 48})});
        make();
        EXPECT_EQ(test::shownToolTip(child<PlainLabel>("title")->toolTip()), PlainText::shown(title));
        // The expected text goes through PlainText::shown as well, since the menu shows a title in
        // that form and not necessarily character for character.
        EXPECT_EQ(menuTexts("position"), QStringList{PlainText::shown(title)});
    }
}

TEST_F(QuickAccessViewTest, ARecordingShowsItsOwnTextsAndTheCursorHintWhenItHasCursorData)
{
    const CaptureItem movie = recording(QStringLiteral("Movie"), 3);
    state.synchronize({movie});
    make();

    EXPECT_EQ(label("kind"), QStringLiteral("Recording"));
    EXPECT_EQ(child<QToolButton>("position")->text(), QStringLiteral("1 / 1"));
    EXPECT_FALSE(child<QPushButton>("newer")->isEnabled());
    EXPECT_FALSE(child<QPushButton>("older")->isEnabled());
    EXPECT_EQ(child<QPushButton>("edit")->toolTip(), QStringLiteral("Trim, frame & export · Ctrl+E"));
    EXPECT_EQ(child<QPushButton>("copy")->toolTip(), QStringLiteral("Copy original MP4 · Ctrl+C"));
    EXPECT_EQ(child<QPushButton>("save")->toolTip(), QStringLiteral("Save original MP4 · Ctrl+S"));
    EXPECT_EQ(menuTexts("more"), (QStringList{QStringLiteral("Preview\tSpace"), QStringLiteral("Edit & export…"),
                                              QStringLiteral("Show in File Manager")}));
    EXPECT_EQ(plain("hint"), QStringLiteral("Drag to share the original MP4. Space to preview."));

    // An empty file is enough: its presence alone changes the footer text.
    QFile cursor(QuickAccessView::cursorFile(library(), movie));
    ASSERT_TRUE(cursor.open(QIODevice::WriteOnly));
    cursor.close();
    // No state change announces the new file, so the text is asked for directly instead of being
    // read from the label.
    EXPECT_EQ(QuickAccessView::footerText(state, library(), movie),
              QStringLiteral("Choose Edit to include cursor effects. Copy, Save and dragging use the source MP4 without them."));
}

TEST_F(QuickAccessViewTest, TheFooterShowsTheNoticeOrTheRunningSave)
{
    const CaptureItem a = screenshot(QStringLiteral("A"));
    const CaptureItem b = screenshot(QStringLiteral("B"));
    state.synchronize({a, b});
    make();

    // The notice belongs to the shown capture, so it replaces both the hint and the row's tool
    // tip; removing it brings the usual hint back.
    state.setNotice(a.id, QStringLiteral("Image copied. Paste it to share."));
    EXPECT_EQ(plain("hint"), QStringLiteral("Image copied. Paste it to share."));
    EXPECT_EQ(test::shownToolTip(child<QWidget>("hintRow")->toolTip()), QStringLiteral("Image copied. Paste it to share."));
    state.removeNotice(a.id);
    EXPECT_EQ(plain("hint"), QStringLiteral("Drag to share the image. Space to preview."));

    // Page 1 of the footer is the saving page. Its text depends on whether the shown capture is
    // the one being saved: A is at first, and after the step to B the save is another capture's.
    state.setSavingID(a.id);
    EXPECT_EQ(child<QStackedWidget>("footer")->currentIndex(), 1);
    EXPECT_EQ(label("savingText"), QStringLiteral("Saving your copy…"));
    state.advance(+1);
    EXPECT_EQ(label("savingText"), QStringLiteral("Saving another capture…"));
    // Saving is blocked for B too, although the running save is A's.
    EXPECT_FALSE(child<QPushButton>("save")->isEnabled());
    child<QPushButton>("cancelSave")->click();
    // The request carries the shown capture, B, and not A, whose save is running. A handler must
    // not take this id for that of the save.
    EXPECT_EQ(sent, (QList<std::pair<QuickAccessAction, QUuid>>{{QuickAccessAction::cancelSave, b.id}}));

    state.setSavingID(std::nullopt);
    EXPECT_EQ(child<QStackedWidget>("footer")->currentIndex(), 0);
    EXPECT_TRUE(child<QPushButton>("save")->isEnabled());

    state.synchronize({});
    EXPECT_EQ(view->thumbnail(), nullptr) << "with nothing selected only the empty surface remains";
}

TEST_F(QuickAccessViewTest, TheTileLoadsAScreenshotWithoutBadgesAndARecordingWithItsDuration)
{
    // 1600 × 400 is scaled by 760 / 1600 = 0.475 to 760 × 190.
    const CaptureItem shot = screenshot(QStringLiteral("Shot"), {1600, 400});
    // 45 frames at 30 per second last 1.5 seconds. The badge reads 0:01, so the part second is
    // dropped, not rounded up.
    const CaptureItem movie = recording(QStringLiteral("Movie"), 45);
    const CaptureItem gone = screenshot(QStringLiteral("Gone"));
    // The record stays listed without its file, which makes the load end as failed instead of
    // staying in progress.
    ASSERT_TRUE(QFile::remove(fileOf(gone)));
    state.synchronize({shot, movie, gone});
    make();

    QuickAccessThumbnail* tile = view->thumbnail();
    ASSERT_NE(tile, nullptr);
    EXPECT_TRUE(tile->loading());
    EXPECT_EQ(tile->toolTip(), QStringLiteral("Preview or drag the screenshot"));
    ASSERT_TRUE(test::eventually([&] { return !tile->loading(); }));
    ASSERT_TRUE(tile->image());
    EXPECT_EQ(tile->image()->size(), QSize(760, 190)) << "a cached thumbnail, 760 on its longer side";
    EXPECT_FALSE(tile->duration());
    // The caller owns the drag data, hence the unique_ptr here and the reset further down.
    std::unique_ptr<QMimeData> drag(tile->dragData());
    EXPECT_EQ(drag->urls(), QList<QUrl>{QUrl::fromLocalFile(fileOf(shot))});

    // A saved edit reloads the same tile.
    CaptureItem edited = shot;
    // The id and the file name stay the same; the changed revision alone must cause the reload.
    edited.imageRevision = 1;
    state.synchronize({edited, movie, gone});
    EXPECT_EQ(view->thumbnail(), tile);
    EXPECT_TRUE(tile->loading()) << "the old picture is not kept while reloading";
    ASSERT_TRUE(test::eventually([&] { return !tile->loading(); }));

    state.advance(+1);
    tile = view->thumbnail();
    EXPECT_EQ(tile->accessibleName(), QStringLiteral("Preview original recording"));
    ASSERT_TRUE(test::eventually([&] { return !tile->loading(); }));
    ASSERT_TRUE(tile->image());
    // 160 × 96 is already inside the limit of 760, so the frame keeps its size.
    EXPECT_EQ(tile->image()->size(), QSize(160, 96)) << "never enlarged";
    EXPECT_EQ(tile->duration(), QStringLiteral("0:01"));

    state.advance(+1);
    tile = view->thumbnail();
    ASSERT_TRUE(test::eventually([&] { return !tile->loading(); }));
    EXPECT_TRUE(tile->failed());
    EXPECT_FALSE(tile->duration());
    drag.reset(tile->dragData());
    EXPECT_TRUE(drag->urls().isEmpty()) << "a drag of a missing file offers nothing";
}

TEST_F(QuickAccessViewTest, ThePreviewWindowFollowsTheStatesPreviewFile)
{
    // Wider than the tile's limit of 760, so a picture of 900 × 600 can only come from the file
    // itself and not from the thumbnail.
    const CaptureItem shot = screenshot(QStringLiteral("Shot"), {900, 600});
    state.synchronize({shot});
    make();

    state.setPreviewURL(QUrl::fromLocalFile(fileOf(shot)));
    QuickAccessPreview* preview = view->preview();
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->isVisible());
    ASSERT_TRUE(test::eventually([&] { return preview->picture().has_value(); }));
    EXPECT_EQ(preview->picture()->size(), QSize(900, 600));

    // Closing works back into the state. Without that the state would still hold the file after
    // the window had gone.
    preview->close();
    EXPECT_FALSE(state.previewURL()) << "closing the window clears the preview file";

    state.setPreviewURL(QUrl::fromLocalFile(fileOf(shot)));
    // The pointer from before is used again: the closed window is reopened, not replaced.
    EXPECT_TRUE(preview->isVisible());
    state.select(shot.id);
    EXPECT_FALSE(preview->isVisible()) << "selecting again closes the preview";
}

} // namespace
} // namespace vesk::testing
