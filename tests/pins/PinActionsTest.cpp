/*
 * Runs a PinController without windows through its direct actions and checks what ends up in the
 * pin records, the message and the layout file. The tests make their pins through the fixture,
 * which writes any wanted frame first and then sets the write count back to zero, so later counts
 * belong to the action under test. Changes reach the session at once, while the save waits for the
 * event loop; settle() turns that loop before a count is compared.
 */
#include "PinActionsFixture.h"

#include "library/UuidText.h"

#include <QFile>
#include <QGuiApplication>
#include <QScreen>

#include <cmath>
#include <limits>

namespace vesk {
namespace {

using PinActions = test::PinActionsFixture;

TEST_F(PinActions, ShrinkingStopsAtTheMinimumAndThenWritesNothing)
{
    const QUuid id = pin({400, 200}, QRectF(500, 400, 200, 100));
    // The factor is 1/1.1: 200 becomes 181.818, then 165.289. A third step would give 150.26, so
    // the minimum of 160 x 80 applies, and the fourth call finds nothing left to change. The
    // centre stays at (500 + 100, 400 + 50).
    const QList<QSizeF> expected = {{181.818, 90.909}, {165.289, 82.645}, {160, 80}, {160, 80}};
    for (const QSizeF& size : expected) {
        controller.resize(id, 0.9090909090909091);
        EXPECT_NEAR(record(id).frame.width(), size.width(), 0.001);
        EXPECT_NEAR(record(id).frame.height(), size.height(), 0.001);
        EXPECT_EQ(record(id).frame.center(), QPointF(600, 450)) << "about its centre";
    }
    settle();
    EXPECT_EQ(writes, 1) << "the last, unchanged, shrink writes nothing";

    // A factor that is zero, negative or not finite must leave the frame at its last size.
    for (double factor : {0.0, -1.0, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
        controller.resize(id, factor);
    }
    EXPECT_EQ(record(id).frame.size(), QSizeF(160, 80));

    // 100 times 160 x 80 would be 16000 x 8000, so here the 1440 x 875 display sets the limit.
    controller.resize(id, 100);
    const QRectF grown = record(id).frame;
    EXPECT_TRUE(displays[0].visible.contains(grown)) << "as large as fits, inside the display";
    EXPECT_NEAR(grown.width() / grown.height(), 2, 1e-9) << "the aspect is kept";
}

TEST_F(PinActions, OpacityIsClampedAndAnUnchangedValueWritesNothing)
{
    const QUuid id = pin();
    struct Case {
        double value;
        double stored;
    };
    // The order matters: 0.5 comes last so that the repeated 0.5 further down is the unchanged
    // value. The first two cases show the range, 0.15 to 1.
    for (const Case& c : std::initializer_list<Case>{{0.05, 0.15}, {1.2, 1.0}, {0.5, 0.5}}) {
        controller.setOpacity(id, c.value);
        EXPECT_DOUBLE_EQ(record(id).opacity, c.stored);
    }
    // The loop's own save has to run before the count is reset, or it would be counted against the
    // repeated value.
    settle();
    writes = 0;
    controller.setOpacity(id, 0.5);
    settle();
    EXPECT_EQ(writes, 0);
}

TEST_F(PinActions, ALockedPinStaysPutButItsOpacityAndLockStillChange)
{
    const QUuid id = pin();
    controller.setLocked(id, true);
    const PinnedCapture locked = record(id);
    controller.resize(id, 1.1);
    controller.fit(id);
    controller.nudge(id, 10, 10);
    controller.moved(id, QRectF(0, 0, 300, 200));
    EXPECT_EQ(record(id).frame, locked.frame);
    controller.setOpacity(id, 0.4);
    EXPECT_DOUBLE_EQ(record(id).opacity, 0.4);
    controller.setLocked(id, false);
    EXPECT_FALSE(record(id).locked);
}

TEST_F(PinActions, NudgingKeepsAPinOnADisplay)
{
    const QUuid id = pin({400, 200}, QRectF(10, 10, 200, 100));
    // The pin moves to x = -90 and spans -90 to 110, which is still partly visible. The next nudge
    // takes it to -590, wholly outside, so x returns to 0 while y keeps its 10.
    controller.nudge(id, -100, 0);
    EXPECT_EQ(record(id).frame, QRectF(-90, 10, 200, 100)) << "part of it still overlaps the display";
    controller.nudge(id, -500, 0);
    EXPECT_EQ(record(id).frame, QRectF(0, 10, 200, 100)) << "off every display: put back inside";
    controller.nudge(id, std::numeric_limits<double>::quiet_NaN(), 0);
    EXPECT_EQ(record(id).frame, QRectF(0, 10, 200, 100));

    controller.fit(id);
    EXPECT_EQ(record(id).frame, PinPlacement::fit({400, 200}, displays[0].visible));
}

TEST_F(PinActions, AMoveIsTakenFromQtsScreenSpace)
{
    // Stored frames measure y upward from the bottom of the primary screen. The 150 subtracted
    // below is the top offset 50 plus the height 100.
    const QUuid id = pin();
    // The offscreen screen is 800 x 600: Qt's (100, 50) top-left is 600 - 50 - 100 = 450 from the bottom.
    const QRectF primary = QGuiApplication::primaryScreen()->geometry();
    controller.moved(id, QRectF(100, 50, 300, 100));
    EXPECT_EQ(record(id).frame, QRectF(100, primary.height() - 150, 300, 100));
    controller.moved(id, QRectF(0, 0, std::numeric_limits<double>::infinity(), 10));
    EXPECT_EQ(record(id).frame, QRectF(100, primary.height() - 150, 300, 100)) << "not a finite frame";
}

TEST_F(PinActions, ShowingOnePinWhileAllAreHiddenLeavesTheOthersHidden)
{
    const QUuid a = pin();
    const QUuid b = pin();
    const QUuid c = pin();
    controller.hideAll();
    EXPECT_TRUE(controller.allHidden());
    // Hiding all is one flag on the session. Showing a single pin clears that flag, so the other
    // pins must get their own hidden flags to stay out of sight.
    controller.show(b);
    EXPECT_FALSE(controller.state.session.hidden);
    EXPECT_TRUE(record(a).hidden);
    EXPECT_FALSE(record(b).hidden);
    EXPECT_TRUE(record(c).hidden);

    controller.hideAll();
    controller.showAll();
    for (const QUuid& id : {a, b, c}) EXPECT_FALSE(record(id).hidden) << "also the ones hidden one by one";

    controller.setLocked(a, true);
    controller.hideAll();
    // Unlocking all pins also brings them back into view.
    controller.unlockAll();
    EXPECT_FALSE(controller.hasLockedPins());
    EXPECT_FALSE(controller.allHidden());
}

TEST_F(PinActions, ClosingRemovesThePinAndItsPanelUnlessTheLayoutCannotBeWritten)
{
    const QUuid id = pin();
    ASSERT_TRUE(controller.panel(id));
    // With the write failing, close() must give up before it drops the record, the panel or the
    // image; otherwise the screen and the saved layout would disagree.
    failWrites = true;
    EXPECT_FALSE(controller.close(id));
    EXPECT_EQ(controller.state.message, "Could not close the saved pin. The disk is full.");
    EXPECT_TRUE(controller.record(id));
    EXPECT_TRUE(controller.panel(id));
    EXPECT_TRUE(controller.state.images.contains(id));

    failWrites = false;
    EXPECT_TRUE(controller.close(id));
    EXPECT_FALSE(controller.panel(id));
    EXPECT_FALSE(controller.state.images.contains(id));
    QFile index(QDir(controller.store().directory).filePath(QStringLiteral("pins.json")));
    ASSERT_TRUE(index.open(QIODevice::ReadOnly));
    EXPECT_TRUE(PinSession::fromJson(index.readAll()).pins.isEmpty()) << "the last pin closed leaves no pins on disk";
}

} // namespace
} // namespace vesk
