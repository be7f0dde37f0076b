/*
 * Exercises the panel's list state and the geometry that places the panel, with plain values and
 * no windows. The state tests hand lists to synchronize, which reconciles the selection, the
 * preview and the notices with the captures that remain, and then read those back. Captures are
 * matched by id, so a test can build the same capture anew wherever it needs it. The placement
 * tests call static functions with displays and rectangles whose y axis points up, so a bottom
 * corner has the smaller y.
 */
#include "quickaccess/QuickAccessPlacement.h"
#include "quickaccess/QuickAccessState.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace vesk {
namespace {

// The number is padded to twelve decimal digits, the length of the last group of an id: 3 ends in
// 000000000003. Two calls with one number therefore give equal ids, whatever their revisions.
// Count from 1, as 0 would give the null id.
CaptureItem capture(int number, std::optional<int> revision = std::nullopt)
{
    CaptureItem item;
    item.id = QUuid(QStringLiteral("00000000-0000-0000-0000-%1").arg(number, 12, 10, QLatin1Char('0')));
    item.title = QStringLiteral("Capture %1").arg(number);
    item.filename = item.idText() + QStringLiteral(".png");
    item.imageRevision = revision;
    return item;
}

// Numbers run from 1 in list order, so capture(1) is the first entry and the one selected by
// default.
QList<CaptureItem> captures(int count)
{
    QList<CaptureItem> list;
    for (int number = 1; number <= count; ++number) list.append(capture(number));
    return list;
}

// Reduces a list to its ids in order, so that comparisons cover identity and place but not the
// other fields.
QList<QUuid> ids(const QList<CaptureItem>& items)
{
    QList<QUuid> list;
    for (const CaptureItem& item : items) list.append(item.id);
    return list;
}

// Serves only as a value to compare; these tests never need a file behind it.
const QUrl somePreview = QUrl::fromLocalFile(QStringLiteral("/library/shown.png"));

TEST(QuickAccessState, TheLimitIsHeldBetweenOneAndTwenty)
{
    for (const auto& [given, kept] : std::vector<std::pair<int, int>>{{0, 1}, {-4, 1}, {8, 8}, {20, 20}, {25, 20}}) {
        EXPECT_EQ(QuickAccessState(given).limit(), kept) << given;
    }
}

TEST(QuickAccessState, SynchronizeKeepsTheFirstDistinctCapturesUpToTheLimit)
{
    QuickAccessState state(8);
    // With a limit of 8, captures 9 and 10 are cut from the end. Nothing was selected before, so
    // the first capture becomes the selection.
    state.synchronize(captures(10));
    EXPECT_EQ(ids(state.items()), ids(captures(8)));
    EXPECT_EQ(state.selectedID(), capture(1).id);

    // A repeated id keeps its first place.
    state.synchronize({capture(2), capture(1), capture(2), capture(3)});
    EXPECT_EQ(ids(state.items()), (QList<QUuid>{capture(2).id, capture(1).id, capture(3).id}));
    EXPECT_EQ(state.selectedID(), capture(1).id) << "the shown capture stays shown";
    // The index follows the selected id: capture 1 moved from place 0 to place 1.
    EXPECT_EQ(state.index(), 1);

    state.synchronize({capture(3), capture(2)});
    EXPECT_EQ(state.selectedID(), capture(3).id) << "the first capture takes over from one that left";

    // Set so that the empty list has a preview to clear. Afterwards the index is 0 although
    // nothing is selected, so an index of 0 alone does not mean that there is a capture.
    state.setPreviewURL(somePreview);
    state.synchronize({});
    EXPECT_TRUE(state.items().isEmpty());
    EXPECT_FALSE(state.selectedID());
    EXPECT_FALSE(state.previewURL());
    EXPECT_FALSE(state.selected());
    EXPECT_EQ(state.index(), 0);
}

TEST(QuickAccessState, APreviewSurvivesASynchronizeOnlyAtTheSameImageRevision)
{
    struct Case {
        std::optional<int> before;
        std::optional<int> after;
        bool stays;
    };
    // No revision and revision 0 count as different, as the last case shows: reading a missing
    // revision as 0 would wrongly keep the preview there. The -1 in the failure message stands for
    // no revision.
    for (const Case& c : {Case{std::nullopt, std::nullopt, true}, Case{1, 1, true}, Case{std::nullopt, 1, false},
                          Case{1, 2, false}, Case{std::nullopt, 0, false}}) {
        QuickAccessState state(8);
        state.synchronize({capture(1, c.before), capture(2)});
        state.setPreviewURL(somePreview);
        state.synchronize({capture(1, c.after), capture(2)});
        EXPECT_EQ(state.previewURL().has_value(), c.stays) << c.before.value_or(-1) << " -> " << c.after.value_or(-1);
    }
}

TEST(QuickAccessState, SelectingAndAdvancingCloseThePreviewButAnUnknownIdChangesNothing)
{
    QuickAccessState state(8);
    state.synchronize(captures(3));
    // Attached after synchronize, so the selection made by the first list is not counted.
    QSignalSpy selections(&state, &QuickAccessState::selectedIDChanged);

    state.setPreviewURL(somePreview);
    state.select(capture(9).id);
    EXPECT_EQ(state.previewURL(), somePreview);
    EXPECT_EQ(selections.count(), 0);

    state.select(capture(1).id);
    EXPECT_FALSE(state.previewURL()) << "selecting the shown capture again closes the preview";

    state.setPreviewURL(somePreview);
    // A step past either end leaves the selection alone but still closes the preview, unlike an
    // unknown id, which leaves both.
    state.advance(-1);
    EXPECT_EQ(state.selectedID(), capture(1).id) << "no wrap-around at the newest";
    EXPECT_FALSE(state.previewURL());

    state.advance(+1);
    state.advance(+1);
    EXPECT_EQ(state.selectedID(), capture(3).id);
    state.setPreviewURL(somePreview);
    state.advance(+1);
    EXPECT_EQ(state.selectedID(), capture(3).id) << "no wrap-around at the oldest";
    EXPECT_FALSE(state.previewURL());

    // An empty id is a request to select nothing, not an unknown id, so it does clear the
    // selection.
    state.select(std::nullopt);
    EXPECT_FALSE(state.selectedID());

    QuickAccessState empty(8);
    empty.advance(1);
    EXPECT_FALSE(empty.selectedID());
}

TEST(QuickAccessState, NoticesOutliveASynchronizeOnlyForListedCapturesAndTheOneBeingSaved)
{
    // The limit of 2 matters throughout: the first list keeps captures 1 and 2, and the later one
    // keeps 4 and 1, pushing 2 off the end. From then on only the running save holds the notice of
    // capture 2.
    QuickAccessState state(2);
    state.synchronize(captures(3));
    state.setNotice(capture(1).id, QStringLiteral("Image copied. Paste it to share."));
    state.setNotice(capture(2).id, QStringLiteral("Saved a.png."));
    state.setNotice(capture(3).id, QStringLiteral("Never listed."));
    state.setSavingID(capture(2).id);

    state.synchronize({capture(4), capture(1), capture(2)});
    EXPECT_EQ(state.notices().keys().size(), 2);
    EXPECT_TRUE(state.notices().contains(capture(1).id));
    EXPECT_TRUE(state.notices().contains(capture(2).id)) << "the notice of the capture being saved stays";
    EXPECT_EQ(state.savingID(), capture(2).id) << "synchronize never touches the save";

    // With the save over, the same list as before now drops the notice of capture 2, which is
    // still beyond the limit.
    state.setSavingID(std::nullopt);
    state.synchronize({capture(4), capture(1), capture(2)});
    EXPECT_EQ(state.notices().keys(), QList<QUuid>{capture(1).id});
}

TEST(QuickAccessCorner, OnlyTheExactCaseNamesAreCorners)
{
    EXPECT_EQ(quickAccessCornerFromText(QStringLiteral("topLeft")), QuickAccessCorner::topLeft);
    EXPECT_EQ(toText(QuickAccessCorner::bottomRight), QStringLiteral("bottomRight"));
    // Unknown text gives no value instead of a default corner, so the caller has to choose the
    // fallback.
    EXPECT_FALSE(quickAccessCornerFromText(QStringLiteral("BottomRight")));
    EXPECT_FALSE(quickAccessCornerFromText(QString()));
}

using Display = QuickAccessPlacement::Display;

TEST(QuickAccessPlacement, TheDisplayIsThePreferredOneElseTheOneUnderThePointerElseTheFirst)
{
    // Each entry holds an id, the whole frame and the visible frame. The two displays meet at x =
    // 1440, which makes the shared edge testable.
    const QList<Display> displays{{QStringLiteral("11"), {0, 0, 1440, 900}, {0, 0, 1440, 875}},
                                  {QStringLiteral("12"), {1440, 0, 1920, 1080}, {1440, 0, 1920, 1080}}};
    EXPECT_EQ(QuickAccessPlacement::display(displays, QStringLiteral("pointer"), {2000, 500})->id, QStringLiteral("12"));
    EXPECT_EQ(QuickAccessPlacement::display(displays, QStringLiteral("11"), {2000, 500})->id, QStringLiteral("11"));
    EXPECT_EQ(QuickAccessPlacement::display(displays, QStringLiteral("99"), {2000, 500})->id, QStringLiteral("12"))
        << "a display that is not connected falls back to the pointer";
    // x = 1440 ends display 11 and starts display 12. The minimum edge counts as inside and the
    // maximum edge does not, so just one of them claims the point.
    EXPECT_EQ(QuickAccessPlacement::display(displays, QStringLiteral("pointer"), {1440, 10})->id, QStringLiteral("12"))
        << "the minimum edge belongs to the display";
    EXPECT_EQ(QuickAccessPlacement::display({displays[1]}, QStringLiteral("pointer"), {3360, 1080})->id, QStringLiteral("12"))
        << "a pointer on the maximum edge of the only display falls back to it";
    // The list is reversed and the pointer lies outside both displays, nearer to 11. The answer 12
    // shows that the last fallback is list order, not distance.
    EXPECT_EQ(QuickAccessPlacement::display({displays[1], displays[0]}, QStringLiteral("pointer"), {-5, -5})->id, QStringLiteral("12"));
    EXPECT_FALSE(QuickAccessPlacement::display({}, QStringLiteral("pointer"), {0, 0}));
}

TEST(QuickAccessPlacement, ThePanelSitsInEachCornerOfTheVisibleFrameWithItsMargin)
{
    // A display of 800 × 600 points whose visible frame leaves out a 25-point panel strip at the bottom.
    const QRectF visible(0, 25, 800, 575);
    const QSizeF size(368, 384);
    // The margin is 20. Right corners have x = 800 - 20 - 368 = 412, bottom corners y = 25 + 20 =
    // 45, and top corners y = 25 + 575 - 20 - 384 = 196.
    EXPECT_EQ(QuickAccessPlacement::frame(size, visible, QuickAccessCorner::bottomRight), QRectF(412, 45, 368, 384));
    EXPECT_EQ(QuickAccessPlacement::frame(size, visible, QuickAccessCorner::bottomLeft), QRectF(20, 45, 368, 384));
    EXPECT_EQ(QuickAccessPlacement::frame(size, visible, QuickAccessCorner::topRight), QRectF(412, 196, 368, 384));
    EXPECT_EQ(QuickAccessPlacement::frame(size, visible, QuickAccessCorner::topLeft), QRectF(20, 196, 368, 384));
    // A strip on the left of a display that does not start at the origin.
    EXPECT_EQ(QuickAccessPlacement::frame(size, QRectF(1500, 0, 1860, 1080), QuickAccessCorner::topLeft), QRectF(1520, 676, 368, 384));
}

TEST(QuickAccessPlacement, ASmallDisplayShrinksTheMarginAndThePanel)
{
    // The margin drops from 20 to 10 here, and the panel takes what is left: 300 - 2 × 10 = 280 by
    // 200 - 2 × 10 = 180.
    EXPECT_EQ(QuickAccessPlacement::frame({368, 384}, QRectF(0, 0, 300, 200), QuickAccessCorner::bottomRight), QRectF(10, 10, 280, 180));
    // An empty visible frame gives an empty panel at its origin, never a negative size.
    EXPECT_EQ(QuickAccessPlacement::frame({368, 384}, QRectF(50, 60, 0, 0), QuickAccessCorner::topRight), QRectF(50, 60, 0, 0));
    // NaN equals nothing, so this comparison would fail if the NaN width reached the position.
    // Only the corner point is checked.
    EXPECT_EQ(QuickAccessPlacement::frame({368, 384}, QRectF(0, 0, qQNaN(), 500), QuickAccessCorner::bottomLeft).topLeft(), QPointF(0, 0));
}

} // namespace
} // namespace vesk
