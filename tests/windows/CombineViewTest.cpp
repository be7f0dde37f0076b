// The combine sheet: picks in order, the stitch of real library files off the main thread, and what a
// failure leaves behind.
#include "windows/LibraryFixture.h"

#include "platform/ImageInput.h"
#include "support/Eventually.h"
#include "ui/NumberField.h"
#include "windows/CombineView.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace vesk;

// Gives each case a fresh library from the base fixture, a model that does nothing further with a
// stitched capture, and helpers to open the sheet and run one stitch to its end.
class CombineViewTest : public test::LibraryFixture {
protected:
    void SetUp() override
    {
        LibraryFixture::SetUp();
        model->setAutoCopy(false);
        // No text is stored after a stitch: each case lays out a library of its own, which a text change still
        // under way would overwrite.
        model->recognizeCapture = {};
    }

    // The caller owns the sheet, and destroying it is how a test closes it. It works on the
    // fixture's model by reference, so it has to go before the model does.
    std::unique_ptr<CombineView> makeView()
    {
        auto view = std::make_unique<CombineView>(*model);
        view->resize(610, 540);
        view->show();
        return view;
    }

    // Stitches the picks and waits until the stitch has ended.
    void combineAndWait(CombineView& view)
    {
        // The spy records only what is emitted after its construction, so it is made before the
        // click. A failed wait leaves this helper but not the calling test, which then goes on to
        // its own checks.
        QSignalSpy ended(&view, &CombineView::combineEnded);
        view.combineButton()->click();
        ASSERT_TRUE(test::eventually([&] { return !ended.isEmpty(); }));
    }

    // Gives the pick number as shown, empty for a row that is not picked. The item needs a row in
    // the sheet, since the label is used without a check.
    static QString number(CombineView& view, const CaptureItem& item) { return view.rowNumber(item.id)->text(); }
};

TEST_F(CombineViewTest, PicksAreNumberedInPickOrderAndOnlyScreenshotsAreOffered)
{
    const CaptureItem a = screenshot(QStringLiteral("A"));
    const CaptureItem b = screenshot(QStringLiteral("B"));
    const CaptureItem c = screenshot(QStringLiteral("C"));
    // An invalid colour makes a library item without a picture file, which is enough here because
    // the rows are built from the item alone.
    CaptureItem video = screenshot(QStringLiteral("Recording"), QColor());
    video.isVideo = true;
    model->setItems({a, video, b, c});
    const auto view = makeView();
    EXPECT_EQ(view->row(video.id), nullptr);
    ASSERT_TRUE(view->row(a.id) && view->row(b.id) && view->row(c.id));
    EXPECT_EQ(view->countLabel()->text(), QStringLiteral("0 selected"));
    EXPECT_FALSE(view->combineButton()->isEnabled());

    view->row(a.id)->click();
    EXPECT_FALSE(view->combineButton()->isEnabled());
    view->row(b.id)->click();
    EXPECT_TRUE(view->combineButton()->isEnabled()); // exactly two
    view->row(c.id)->click();
    // Joining the three labels checks them in one comparison: a shows 1, b shows 2 and c shows 3.
    EXPECT_EQ(number(*view, a) + number(*view, b) + number(*view, c), QStringLiteral("123"));
    EXPECT_EQ(view->row(c.id)->findChild<QLabel*>()->property("vesk.symbol").toString(), QStringLiteral("checkmark.circle.fill"));

    // Unpicking closes the gap, so b and c move up from 2 and 3 to 1 and 2. Picking a again
    // appends it as 3 instead of giving it back its first place.
    view->row(a.id)->click();
    EXPECT_EQ(number(*view, a), QString());
    EXPECT_EQ(view->row(a.id)->findChild<QLabel*>()->property("vesk.symbol").toString(), QStringLiteral("circle"));
    EXPECT_EQ(number(*view, b) + number(*view, c), QStringLiteral("12"));
    view->row(a.id)->click();
    EXPECT_EQ(number(*view, a), QStringLiteral("3"));
    EXPECT_EQ(view->countLabel()->text(), QStringLiteral("3 selected"));

    // Every occurrence of a picked id leaves.
    const QUuid x = QUuid::createUuid();
    const QUuid y = QUuid::createUuid();
    EXPECT_EQ(CombineView::togglePick({x, y, x}, x), QList<QUuid>{y});

    // A library of recordings only offers nothing.
    model->setItems({video});
    EXPECT_EQ(view->row(a.id), nullptr);
    EXPECT_EQ(view->countLabel()->text(), QStringLiteral("3 selected")); // picks are never pruned
}

TEST_F(CombineViewTest, StitchesThePicksInOrderIntoANewCapture)
{
    struct Case {
        const char* name;
        bool vertical;
        const char* overlap;
        QSize size;
        QList<std::pair<QPoint, QColor>> pixels;
    };
    // Vertical height is 50 + 40 - 10 = 80 and width is the larger 100. The blue covers x 0 to 79
    // from row 40 on, so (5, 45) is blue, (90, 45) is still red and (90, 70) lies outside both and
    // is white. Horizontal width is 100 + 80 = 180, and (150, 45) is below the 40 rows of blue.
    const Case cases[] = {
        // 100 × 50 red over 80 × 40 blue, the blue drawn over the red's last 10 rows.
        {"vertical, overlap 10", true, "10", {100, 80}, {{{5, 5}, Qt::red}, {{5, 45}, Qt::blue}, {{90, 45}, Qt::red}, {{90, 70}, Qt::white}}},
        // Side by side, aligned at the top.
        {"horizontal, overlap 0", false, "0", {180, 50}, {{{99, 45}, Qt::red}, {{100, 5}, Qt::blue}, {{150, 45}, Qt::white}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CaptureItem first = screenshot(QStringLiteral("First"), Qt::red, {100, 50});
        const CaptureItem second = screenshot(QStringLiteral("Second"), Qt::blue, {80, 40});
        // The library's order is not the pick order.
        model->setItems({second, first});
        // The fixture's list of opened captures would otherwise carry the first case's entry into
        // the second, where exactly one is expected.
        edited.clear();
        const auto view = makeView();
        QSignalSpy dismissed(view.get(), &CombineView::dismissRequested);
        view->togglePick(first.id);
        view->togglePick(second.id);
        // The index is looked up by the stored flag, so this case does not depend on the order of
        // the picker's entries.
        const int direction = view->directionPicker()->findData(c.vertical);
        view->directionPicker()->setCurrentIndex(direction);
        // Qt emits activated for a choice made by the user, not for setCurrentIndex, so the test
        // emits it to stand in for the user.
        Q_EMIT view->directionPicker()->activated(direction);
        view->overlapField()->setFocus();
        // Selecting the old value lets the typed digits replace it instead of being added to it.
        // Return then ends the entry before the stitch reads it.
        view->overlapField()->selectAll();
        QTest::keyClicks(view->overlapField(), QString::fromLatin1(c.overlap));
        QTest::keyClick(view->overlapField(), Qt::Key_Return);

        combineAndWait(*view);
        ASSERT_EQ(model->items().size(), 3);
        const CaptureItem combined = model->items().first();
        EXPECT_EQ(combined.title, QStringLiteral("Combined capture"));
        EXPECT_EQ(QSize(combined.width, combined.height), c.size);
        // The picture is read back from the library's file, so the pixels checked are those that
        // were saved, not those in memory.
        const auto image = ImageInput::read(inLibrary(combined.filename));
        ASSERT_TRUE(image);
        EXPECT_EQ(image->size(), c.size);
        for (const auto& [point, colour] : c.pixels) {
            EXPECT_EQ(image->pixelColor(point), colour) << point.x() << "," << point.y();
        }
        EXPECT_EQ(dismissed.size(), 1);
        ASSERT_EQ(edited.size(), 1); // opened like any new screenshot
        EXPECT_EQ(edited.first().id, combined.id);
        // The new capture goes to the front, and the two sources keep the library's order, second
        // before first, although they were picked the other way round.
        EXPECT_EQ(model->items().mid(1), (QList<CaptureItem>{second, first}));
        EXPECT_FALSE(model->isBusy());
        // Saving may outlast combineEnded. The next case replaces the library's items, so this
        // one's save has to be over first.
        ASSERT_TRUE(test::eventually([&] { return !model->saving(); }));
    }
}

TEST_F(CombineViewTest, AFailureKeepsTheSheetOpenAndLeavesABusyFlagItDidNotSet)
{
    struct Case {
        const char* name;
        QSize size;   // of both pictures
        bool files;   // false: both files have gone
        bool horizontal;
        bool busyBefore;
        QString status;
    };
    // Two pictures 20000 wide placed side by side need 40000 × 1. That is few pixels but a very
    // long side, so the size refusal can be reached with tiny files.
    const Case cases[] = {
        {"nothing readable", {20, 20}, false, false, false, QStringLiteral("Select two or more images.")},
        {"too wide", {20000, 1}, true, true, false, QStringLiteral("The combined image is too large. Use fewer images.")},
        {"too wide during an export", {20000, 1}, true, true, true, QStringLiteral("The combined image is too large. Use fewer images.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CaptureItem a = screenshot(QStringLiteral("A"), c.files ? QColor(Qt::red) : QColor(), c.size);
        const CaptureItem b = screenshot(QStringLiteral("B"), c.files ? QColor(Qt::red) : QColor(), c.size);
        model->setItems({a, b});
        model->setIsBusy(c.busyBefore);
        const auto view = makeView();
        QSignalSpy dismissed(view.get(), &CombineView::dismissRequested);
        // b is picked before a, against the library's order, so the later check of selected() can
        // tell a kept pick order from a rebuilt one.
        view->togglePick(b.id);
        view->togglePick(a.id);
        if (c.horizontal) {
            view->directionPicker()->setCurrentIndex(1);
            Q_EMIT view->directionPicker()->activated(1);
        }
        view->combineButton()->click();
        EXPECT_TRUE(model->isBusy()); // while the stitch runs
        EXPECT_FALSE(view->combineButton()->isEnabled());
        // This spy may follow the click because no events are processed in between: the checks
        // above have just shown the stitch still under way, and its end arrives while eventually()
        // waits.
        QSignalSpy ended(view.get(), &CombineView::combineEnded);
        ASSERT_TRUE(test::eventually([&] { return !ended.isEmpty(); }));

        EXPECT_EQ(model->status(), c.status);
        // The flag returns to its earlier value instead of being cleared. In the third case it
        // stays true, as the export that set it is still running.
        EXPECT_EQ(model->isBusy(), c.busyBefore);
        EXPECT_EQ(dismissed.size(), 0);
        EXPECT_EQ(model->items().size(), 2);
        EXPECT_EQ(view->selected(), (QList<QUuid>{b.id, a.id}));
        EXPECT_EQ(view->vertical(), !c.horizontal);
        // The button is usable again even in the case where the model stays busy, so after a
        // failure it does not follow the model's flag.
        EXPECT_TRUE(view->combineButton()->isEnabled());
    }
}

TEST_F(CombineViewTest, APickThatLeftTheLibraryStillCountsAndIsSkipped)
{
    const CaptureItem a = screenshot(QStringLiteral("A"), Qt::red, {30, 20});
    const CaptureItem b = screenshot(QStringLiteral("B"), Qt::green, {30, 20});
    const CaptureItem c = screenshot(QStringLiteral("C"), Qt::blue, {30, 20});
    model->setItems({a, b, c});
    const auto view = makeView();
    for (const CaptureItem& item : {a, b, c}) view->togglePick(item.id);
    model->setItems({a, c}); // b moved to the Trash elsewhere
    EXPECT_EQ(view->row(b.id), nullptr);
    EXPECT_EQ(view->countLabel()->text(), QStringLiteral("3 selected"));
    combineAndWait(*view);
    const CaptureItem combined = model->items().first();
    // With b skipped, a and c stack to 20 + 20 = 40 rows at the default direction and overlap. Row
    // 30 falls in the second half, so blue there proves that c follows a directly with no gap left
    // for b.
    EXPECT_EQ(QSize(combined.width, combined.height), QSize(30, 40));
    const auto image = ImageInput::read(inLibrary(combined.filename));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelColor(5, 30), QColor(Qt::blue));
}

TEST_F(CombineViewTest, ClosingTheSheetWhileItStitchesDropsTheResultAndClearsTheBusyFlag)
{
    const CaptureItem a = screenshot(QStringLiteral("A"));
    const CaptureItem b = screenshot(QStringLiteral("B"));
    model->setItems({a, b});
    auto view = makeView();
    view->togglePick(a.id);
    view->togglePick(b.id);
    view->combineButton()->click();
    EXPECT_TRUE(model->isBusy());
    // Destroys the sheet while its stitch is under way, so the busy flag has to be cleared without
    // the view being there to do it.
    view.reset();
    // The wait watches the model because combineEnded can no longer come from a view that is gone.
    // Once the flag has cleared, the library must still hold just the two sources.
    ASSERT_TRUE(test::eventually([&] { return !model->isBusy(); }));
    EXPECT_EQ(model->items().size(), 2);
}
