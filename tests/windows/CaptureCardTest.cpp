// One capture card: its thumbnail loads, its video preview, its drag, its texts and its actions.
#include "windows/LibraryFixture.h"

#include "support/Eventually.h"
#include "support/MediaFixture.h"
#include "support/AwaitTask.h"
#include "ui/PlainLabel.h"
#include "windows/CaptureCard.h"
#include "windows/CapturePreviewButton.h"
#include "windows/RecordingPreview.h"

#include <QDrag>
#include <QEnterEvent>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QMouseEvent>
#include <QToolButton>

using namespace vesk;
using test::eventually;

// Each test builds a record, usually with a file in the library folder, puts a card on screen for
// it and then drives that card through setItem, direct events or its menu. Work that finishes
// later is awaited with eventually. Where nothing should happen, settle comes first, so that a
// late result has its chance to show up before the check.
class CaptureCardTest : public test::LibraryFixture {
protected:
    // The card has no parent widget, so the returned pointer owns it. The fixed width and the
    // card's own height give every test the same layout, which the star geometry depends on.
    std::unique_ptr<CaptureCard> showCard(const CaptureItem& item)
    {
        auto card = std::make_unique<CaptureCard>(item, *model);
        card->resize(260, CaptureCard::cardHeight());
        card->show();
        return card;
    }

    // Emitting aboutToShow by hand stands in for opening the menu, so entries the card updates at
    // that moment are current without a popup on screen. Separators are listed as a dash, which
    // lets the tests check grouping as well as order. Qt writes a literal ampersand as two, so
    // "Edit && export…" is compared as "Edit & export…".
    static QStringList menuTitles(CaptureCard& card)
    {
        Q_EMIT card.actionsMenu()->aboutToShow();
        QStringList titles;
        for (QAction* action : card.actionsMenu()->actions()) titles.append(action->isSeparator() ? QStringLiteral("—") : action->text().replace(QStringLiteral("&&"), QStringLiteral("&")));
        return titles;
    }

    // Matches the whole title after the same unescaping as menuTitles, and gives null when no
    // entry has it.
    static QAction* menuAction(CaptureCard& card, const QString& title)
    {
        Q_EMIT card.actionsMenu()->aboutToShow();
        for (QAction* action : card.actionsMenu()->actions()) {
            if (action->text().replace(QStringLiteral("&&"), QStringLiteral("&")) == title) return action;
        }
        return nullptr;
    }
};

namespace {

// One pixel is enough because the test pictures are a single colour, and the middle stays away
// from edges that scaling could blend. Call it once a thumbnail has arrived, as a null image has
// no pixel to read.
QColor centre(const QImage& image)
{
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

} // namespace

TEST_F(CaptureCardTest, AScreenshotReloadsAfterItsRevisionMovesOnAndShowsTheOldPreviewMeanwhile)
{
    CaptureItem item = screenshot(QStringLiteral("Edited"), Qt::red);
    const auto card = showCard(item);
    EXPECT_EQ(card->thumbnailKey(), item.idText() + QStringLiteral("-0"));
    ASSERT_TRUE(eventually([&] { return !card->thumbnail().isNull(); }));
    EXPECT_EQ(centre(card->thumbnail()), QColor(Qt::red));

    // The spy is attached after the first load has finished, so its count covers later loads only.
    QSignalSpy loads(card.get(), &CaptureCard::thumbnailLoaded);
    item.title = QStringLiteral("Renamed");
    item.favorite = true;
    card->setItem(item);
    settle();
    EXPECT_EQ(loads.count(), 0) << "only the id and the revision key a load";

    // The file changes before the revision does. In the other order the new load could still read
    // the red picture.
    writePicture(item, Qt::blue);
    item.imageRevision = 1;
    card->setItem(item);
    EXPECT_EQ(card->thumbnailKey(), item.idText() + QStringLiteral("-1"));
    // This has to come before the wait below, which lets the new picture arrive.
    EXPECT_EQ(centre(card->thumbnail()), QColor(Qt::red)) << "the old preview stays until the new one arrives";
    ASSERT_TRUE(eventually([&] { return loads.count() == 1; }));
    EXPECT_EQ(centre(card->thumbnail()), QColor(Qt::blue));
}

TEST_F(CaptureCardTest, AHiddenOrReassignedCardDropsTheLoadItStarted)
{
    const CaptureItem first = screenshot(QStringLiteral("First"), Qt::red);
    const CaptureItem second = screenshot(QStringLiteral("Second"), Qt::green);
    const auto card = showCard(first);
    // Nothing waits between the two records, so the red load may still be running when the card
    // moves to the green one.
    card->setItem(second); // before the first load came back
    ASSERT_TRUE(eventually([&] { return !card->thumbnail().isNull(); }));
    // Green has already arrived here. The extra pause gives a late red result time to overwrite
    // it, which the next line would catch.
    settle();
    EXPECT_EQ(centre(card->thumbnail()), QColor(Qt::green));

    // Hiding comes before the new record, so no load may fill the card and the thumbnail must stay
    // null. It also must not keep the green picture, unlike a new revision of the same record,
    // which keeps its old preview.
    card->hide();
    card->setItem(first);
    settle();
    EXPECT_TRUE(card->thumbnail().isNull()) << "another record starts without the previous record's preview";
}

TEST_F(CaptureCardTest, ARecordingShowsItsFirstFrameWithThePlayBadge)
{
    test::MediaFixture movie;
    movie.frames = 6;
    // Starting at 5 and not 0 means that a default index of zero cannot pass for the first frame.
    movie.firstIndex = 5;
    CaptureItem item = screenshot(QStringLiteral("Demo"), QColor());
    item.isVideo = true;
    item.filename = item.idText() + QStringLiteral(".mp4");
    QDir().mkpath(model->library());
    movie.write(inLibrary(item.filename));

    const auto card = showCard(item);
    const auto* preview = card->findChild<CapturePreviewButton*>();
    ASSERT_TRUE(preview);
    EXPECT_TRUE(preview->isVideo());
    EXPECT_EQ(preview->toolTip(), QStringLiteral("Open recording"));
    ASSERT_TRUE(eventually([&] { return !card->thumbnail().isNull(); }));
    EXPECT_EQ(card->thumbnail().size(), movie.size);
    EXPECT_EQ(test::MediaFixture::indexOf(card->thumbnail()), 5);
}

TEST_F(CaptureCardTest, RecordingPreviewsFitSixHundredByFourHundredAndRefuseWhatIsNotAVideo)
{
    QDir().mkpath(model->library());
    test::MediaFixture wide;
    wide.size = QSize(1280, 720);
    wide.frames = 2;
    const QString path = wide.write(inLibrary(QStringLiteral("wide.mp4")));
    const auto frame = test::awaitTask(RecordingPreview::firstFrame(path, {}));
    ASSERT_TRUE(frame);
    // The tighter side decides the scale: 600/1280 is about 0.47 and 400/720 about 0.56, so the
    // width wins. The height becomes 720 × 600/1280 = 337.5, hence the tolerance of one pixel for
    // rounding.
    EXPECT_EQ(frame->width(), 600);
    EXPECT_NEAR(frame->height(), 338, 1);

    QFile junk(inLibrary(QStringLiteral("junk.mp4")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("this is no movie");
    junk.close();
    EXPECT_FALSE(test::awaitTask(RecordingPreview::firstFrame(junk.fileName(), {})));
    EXPECT_FALSE(test::awaitTask(RecordingPreview::firstFrame(inLibrary(QStringLiteral("gone.mp4")), {})));
    // The flag is already set when the call starts. The path is the file that gave a frame above,
    // so only the cancellation can explain the empty result.
    const auto cancelled = std::make_shared<std::atomic<bool>>(true);
    EXPECT_FALSE(test::awaitTask(RecordingPreview::firstFrame(path, cancelled)));
}

// A first frame is decoded once while its file stays as it is: a recording written again shows its new start.
TEST_F(CaptureCardTest, ARecordingWrittenAgainShowsItsNewFirstFrame)
{
    QDir().mkpath(model->library());
    const QString path = inLibrary(QStringLiteral("take.mp4"));
    // The same path is written three times. Returning to 5 catches a 9 kept from the second round,
    // just as the 9 catches a kept 5.
    for (const int first : {5, 9, 5}) {
        test::MediaFixture movie;
        movie.frames = 2;
        movie.firstIndex = first;
        movie.write(path);
        // The second request repeats the first on an unchanged file and must give the same frame.
        for (int shown = 0; shown < 2; ++shown) {
            const auto frame = test::awaitTask(RecordingPreview::firstFrame(path, {}));
            ASSERT_TRUE(frame);
            EXPECT_EQ(test::MediaFixture::indexOf(*frame), first);
        }
    }
}

// The favourite star never covers a picture: a wide one passes beside it, centred; one that leaves room
// under the star keeps the plain inset.
TEST_F(CaptureCardTest, TheFavouriteStarNeverCoversThePicture)
{
    // The narrowed flag says whether the star forces a size other than the plain inset fit.
    const struct {
        const char* name;
        QSize picture;
        bool narrowed;
    } cases[] = {{"16:9", {1920, 1080}, true}, {"16:10", {2560, 1600}, true}, {"4:3", {800, 600}, false},
                 {"tall", {600, 1200}, false}, {"flat, below the star", {4000, 200}, false}};
    const auto card = showCard(screenshot(QStringLiteral("Wide"), QColor()));
    const auto* preview = card->findChild<CapturePreviewButton*>();
    const QWidget* star = card->findChild<QWidget*>(QStringLiteral("favorite"));
    ASSERT_TRUE(preview && star);
    // The star's rectangle is moved into the preview's coordinates, since fittedRect answers in
    // those. mapTo needs the star to be a descendant of the preview.
    const QRect starRect(star->mapTo(preview, QPoint()), star->size());
    for (const auto& c : cases) {
        const QRect picture = preview->fittedRect(c.picture);
        EXPECT_FALSE(picture.intersects(starRect)) << c.name;
        EXPECT_EQ(picture.center().x(), preview->rect().center().x()) << c.name;
        const int inset = CapturePreviewButton::thumbnailInset;
        // The plain fit is the largest size of the same shape inside the preview less the inset on
        // all four sides. In an area of 240 by 150, for instance, 800 by 600 would become 200 by
        // 150, and 4000 by 200 would become 240 by 12.
        const QSize plain = c.picture.scaled(preview->rect().adjusted(inset, inset, -inset, -inset).size(), Qt::KeepAspectRatio);
        EXPECT_EQ(picture.size() != plain, c.narrowed) << c.name;
    }
}

TEST_F(CaptureCardTest, DraggingOutOffersTheFileForCopyingOnly)
{
    const CaptureItem item = screenshot(QStringLiteral("Drag me"), Qt::red);
    const auto card = showCard(item);
    // The caller owns the returned data, so the test holds it in a unique_ptr.
    const std::unique_ptr<QMimeData> data(card->dragData());
    EXPECT_EQ(data->formats(), QStringList{QStringLiteral("text/uri-list")});
    EXPECT_EQ(data->urls(), QList<QUrl>{QUrl::fromLocalFile(inLibrary(item.filename))});

    // Press on the preview and move: the drag starts instead of a click, and offers copying alone.
    auto* preview = card->findChild<CapturePreviewButton*>();
    const QPoint start = preview->rect().center();
    QMouseEvent press(QEvent::MouseButtonPress, start, preview->mapToGlobal(start), Qt::LeftButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(preview, &press);
    // Forty pixels is well past Qt's default start distance for a drag, so the move cannot be
    // taken for a jitter within a click.
    const QPoint end = start + QPoint(40, 0);
    // A move reports no button as its cause, while the held buttons still include the left one.
    QMouseEvent move(QEvent::MouseMove, end, preview->mapToGlobal(end), Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(preview, &move);
    const QDrag* drag = card->findChild<QDrag*>();
    ASSERT_TRUE(drag);
    EXPECT_EQ(drag->supportedActions(), Qt::DropActions(Qt::CopyAction));
    EXPECT_EQ(drag->mimeData()->formats(), QStringList{QStringLiteral("text/uri-list")});
    // The release completes the gesture. Without it no click could occur, and the empty list below
    // would prove nothing.
    QMouseEvent release(QEvent::MouseButtonRelease, end, preview->mapToGlobal(end), Qt::LeftButton, Qt::NoButton, {});
    QCoreApplication::sendEvent(preview, &release);
    EXPECT_TRUE(edited.isEmpty()) << "a drag is no click";

    // The file is removed after the card was built, so dragData has to look at the disk again on
    // each call. It still returns an object, only one without formats.
    QFile::remove(inLibrary(item.filename));
    const std::unique_ptr<QMimeData> empty(card->dragData());
    EXPECT_TRUE(empty->formats().isEmpty()) << "a missing file drags out as an empty item";
}

TEST_F(CaptureCardTest, TextsFollowTheKindAndShowTheTitleAsWritten)
{
    // A label that detects rich text would render this title as bold text and an image. The test
    // wants the characters themselves.
    const QString markup = QStringLiteral("<b>x</b><img src=/etc/passwd>");
    CaptureItem item = screenshot(markup, QColor(), QSize(3840, 2160));
    const auto card = showCard(item);
    const auto* preview = card->findChild<CapturePreviewButton*>();
    EXPECT_EQ(card->findChild<PlainLabel*>(QStringLiteral("title"))->text(), markup);
    EXPECT_EQ(preview->accessibleName(), QStringLiteral("Open ") + markup);
    EXPECT_EQ(preview->toolTip(), QStringLiteral("Edit screenshot"));
    QStringList labels;
    // The size label is found by its content among all the card's labels, and a failure prints
    // every text that was there.
    for (const PlainLabel* label : card->findChildren<PlainLabel*>()) labels.append(label->text());
    EXPECT_TRUE(labels.contains(QStringLiteral("3840 × 2160"))) << labels.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(menuTitles(*card), (QStringList{QStringLiteral("Open"), QStringLiteral("Copy"), QStringLiteral("Export…"),
                                              QStringLiteral("Add favorite"), QStringLiteral("Show in File Manager"),
                                              QStringLiteral("—"), QStringLiteral("Move to Trash")}));

    // The same card changes kind in place, so the preview pointer taken earlier must stay valid.
    // The order of the menu holds, while the copy, export and favourite entries change their
    // wording.
    item.isVideo = true;
    item.favorite = true;
    card->setItem(item);
    EXPECT_EQ(menuTitles(*card),
              (QStringList{QStringLiteral("Open"), QStringLiteral("Copy original video"), QStringLiteral("Edit & export…"),
                           QStringLiteral("Remove favorite"), QStringLiteral("Show in File Manager"), QStringLiteral("—"),
                           QStringLiteral("Move to Trash")}));
    EXPECT_EQ(preview->toolTip(), QStringLiteral("Open recording"));
}

TEST_F(CaptureCardTest, ActionsCallTheModelAndTheDesktopWithTheRecord)
{
    const CaptureItem item = screenshot(QStringLiteral("Act"), Qt::red);
    // The model must hold the record too, because the favourite change is read back from its items
    // below.
    model->setItems({item});
    const auto card = showCard(item);

    card->findChild<CapturePreviewButton*>()->click();
    menuAction(*card, QStringLiteral("Open"))->trigger();
    // The click and the menu entry each add one record, so opening takes the same route from both.
    ASSERT_EQ(edited.size(), 2);
    EXPECT_EQ(edited[1].id, item.id);

    menuAction(*card, QStringLiteral("Show in File Manager"))->trigger();
    EXPECT_EQ(desktop->revealed, QStringList{inLibrary(item.filename)});

    auto* star = card->findChild<QAbstractButton*>(QStringLiteral("favorite"));
    ASSERT_TRUE(star);
    EXPECT_EQ(star->toolTip(), QStringLiteral("Add favorite"));
    star->click();
    // The change reaches the model's items after a delay, so the test waits for it and then hands
    // the updated record to the card itself.
    ASSERT_TRUE(test::eventually([&] { return model->items().first().favorite; }));
    card->setItem(model->items().first());
    EXPECT_EQ(star->toolTip(), QStringLiteral("Remove favorite"));
    EXPECT_EQ(star->property("vesk.symbol").toString(), QStringLiteral("star.fill"));
}

TEST_F(CaptureCardTest, TheStarOfANonFavoriteIsDimmedUntilThePointerEnters)
{
    const auto card = showCard(screenshot(QStringLiteral("Hover"), QColor()));
    auto* star = card->findChild<QAbstractButton*>(QStringLiteral("favorite"));
    EXPECT_DOUBLE_EQ(star->property("vesk.opacity").toDouble(), 0.6);
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
    // The event goes to the card and not to the star, so entering the card anywhere is what
    // brightens it. sendEvent delivers at once, and the opacity can be read without waiting.
    QCoreApplication::sendEvent(card.get(), &enter);
    EXPECT_TRUE(card->hover());
    EXPECT_DOUBLE_EQ(star->property("vesk.opacity").toDouble(), 1.0);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(card.get(), &leave);
    EXPECT_DOUBLE_EQ(star->property("vesk.opacity").toDouble(), 0.6);
}
