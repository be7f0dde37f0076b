/*
 * Checks how a PinController keeps its session, its messages and the layout on disk in step while
 * pins are added, changed, closed and restored. The controller asks for the displays and the
 * pointer through callbacks, so a test changes the surroundings by assigning the fixture's fields
 * between calls. Layout writes go through a hook that counts them or fails on demand. Changes wait
 * for the event loop, which settle() turns, or for flush(), which writes them at once; what lies
 * on disk is checked through the files or a separate PinStore.
 */
#include "pins/PinController.h"

#include "library/Files.h"
#include "library/UuidText.h"
#include "library/VeskError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>

namespace vesk {
namespace {

using Display = PinPlacement::Display;

QImage solidImage(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::darkMagenta);
    return image;
}

// The member order counts: the folder comes first and the controller last, because the controller
// is built from the directory and its callback reads the displays. Destruction runs the other way,
// so the controller is gone before the temporary folder is removed.
class PinControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Even with no delay the save needs a turn of the event loop, so a test decides when it
        // happens by calling settle().
        controller.saveDelay = std::chrono::milliseconds(0);
        controller.pointer = [this] { return pointer; };
        controller.store().writeIndex = [this](const QByteArray& bytes, const QString& path) {
            // The failure comes before the count, so a refused write leaves both the number and
            // the file as they were.
            if (failWrites) throw VeskError(QStringLiteral("The disk is full."));
            ++writes;
            Files::writeAtomically(path, bytes);
        };
    }

    static void settle()
    {
        for (int round = 0; round < 5; ++round) QCoreApplication::processEvents();
    }

    QString file(const QString& name) const { return QDir(directory).filePath(name); }

    // A saved layout for the next restore, with a picture for each pin.
    void saveLayout(const PinSession& session)
    {
        // A separate store does this work, so its writes don't show in the fixture's count. Each
        // add() takes the session returned by the one before; the last save then writes the layout
        // as the test gave it.
        PinStore writer(directory);
        writer.load();
        PinSession written;
        for (const PinnedCapture& pin : session.pins) written = writer.add(pin, solidImage(pin.width, pin.height), written);
        writer.save(session);
    }

    QTemporaryDir root;
    QString directory = root.filePath(QStringLiteral("Pins"));
    // Two displays side by side, the first at scale 2 and the second at scale 1. The pointer
    // starts at x = 2000, which lies on the second.
    QList<Display> displays = {{QStringLiteral("1"), {0, 0, 1440, 875}, 2}, {QStringLiteral("2"), {1440, 0, 1920, 1080}, 1}};
    QPointF pointer{2000, 500};
    int writes = 0;
    bool failWrites = false;
    PinController controller{directory, false, [this] { return displays; }};
};

TEST_F(PinControllerTest, APinGoesOnTheDisplayUnderThePointerWithItsTitleCut)
{
    // The cut falls on a character of two UTF-16 units: it is kept whole.
    const std::optional<QUuid> id = controller.pin(solidImage(1920, 1080), QString(299, 'T') + QStringLiteral("🎉") + QString(100, 'T'));
    ASSERT_TRUE(id);
    const PinnedCapture pin = *controller.record(*id);
    EXPECT_EQ(pin.displayID, "2");
    EXPECT_EQ(pin.frame, PinPlacement::fit({1920, 1080}, displays[1].visible));
    // 299 letters and the emoji are 300 characters but 301 UTF-16 units. A cut at 300 units would
    // leave half a surrogate pair, which cannot be written as UTF-8.
    EXPECT_EQ(pin.title, QString(299, 'T') + QStringLiteral("🎉"));
    EXPECT_EQ(PinStore(directory).load().pins.value(0).title, pin.title) << "stored as shown, without a replacement sign";
    EXPECT_EQ(controller.state.message,
              "Pin saved on this computer. Use Lock to click through; the Pins menu in Vesk’s main menu always lets you unlock it.");
    EXPECT_FALSE(controller.state.error);
    // The pin is 600 wide, and 600 x 1080 / 1920 = 337.5 rounds to 338 at scale 1.
    EXPECT_EQ(controller.state.images.value(*id).size(), QSize(600, 338)) << "the pin's size at its display's scale";

    pointer = QPointF(-500, -500);
    const std::optional<QUuid> second = controller.pin(solidImage(100, 100), QStringLiteral("b"));
    EXPECT_EQ(controller.record(*second)->displayID, "1") << "outside every display: the first one";

    const int written = writes;
    EXPECT_TRUE(controller.flush());
    EXPECT_EQ(writes, written) << "pinning wrote the whole layout";
}

TEST_F(PinControllerTest, PinningRefusalsLeaveTheLayoutAsItWas)
{
    // The controller asks for the displays again on each pin, so emptying the list is enough to
    // have it refused, before any index file exists.
    displays.clear();
    EXPECT_EQ(controller.pin(solidImage(10, 10), QStringLiteral("a")), std::nullopt);
    EXPECT_EQ(controller.state.message, "Connect a display before pinning a screenshot.");
    EXPECT_FALSE(QFile::exists(file(QStringLiteral("pins.json"))));

    displays = {{QStringLiteral("1"), {0, 0, 1440, 875}, 2}};
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(controller.pin(solidImage(10, 10), QStringLiteral("pin")));
    // A copy of the full layout, to show that the refused twenty-first pin changes no part of the
    // session.
    const PinSession twenty = controller.state.session;
    EXPECT_EQ(controller.pin(solidImage(10, 10), QStringLiteral("one more")), std::nullopt);
    EXPECT_EQ(controller.state.message, "Could not save this pin. You can keep up to 20 pins. Close a pin before adding "
                                        "another; its library capture stays safe.");
    EXPECT_EQ(controller.state.error, controller.state.message);
    EXPECT_EQ(controller.state.session, twenty);
}

TEST_F(PinControllerTest, ABurstOfChangesIsWrittenOnceAndFlushWritesAtOnce)
{
    controller.restore();
    // All ten calls come before the event loop turns, so they share one pending save.
    for (int i = 0; i < 10; ++i) controller.hideAll();
    settle();
    EXPECT_EQ(writes, 1);

    controller.showAll();
    EXPECT_TRUE(controller.flush());
    EXPECT_EQ(writes, 2);
    // If flush() left the delayed save waiting, this turn of the loop would raise the count to 3.
    settle();
    EXPECT_EQ(writes, 2) << "the flush cancelled the pending write";
    EXPECT_TRUE(controller.flush());
    EXPECT_EQ(writes, 2) << "nothing pending, nothing written";

    controller.hideAll();
    controller.shutdown();
    settle();
    EXPECT_EQ(writes, 2) << "shutdown drops pending changes";
}

TEST_F(PinControllerTest, AFailedSaveStaysPendingUntilASaveSucceeds)
{
    controller.restore();
    failWrites = true;
    controller.hideAll();
    EXPECT_FALSE(controller.flush());
    const QString failed = QStringLiteral("Could not save the pin layout. Keep Vesk open and retry. The disk is full.");
    EXPECT_EQ(controller.state.message, failed);
    EXPECT_EQ(controller.state.error, failed);

    failWrites = false;
    // No change is made between the two flushes: the failed one has to keep the layout marked as
    // unsaved, or this one would have nothing to write.
    EXPECT_TRUE(controller.flush()) << "still dirty, so it writes";
    EXPECT_EQ(writes, 1);
    EXPECT_FALSE(controller.state.error);
    EXPECT_EQ(controller.state.message, failed) << "a successful save leaves the message";
}

TEST_F(PinControllerTest, ALayoutChangedOutsideVeskIsNotToldToRetry)
{
    controller.restore();
    controller.hideAll();
    ASSERT_TRUE(controller.flush());
    {
        // The added space leaves the JSON with the same meaning, yet the save is refused: a change
        // on disk is enough, even one that touches no pin. Leaving the block closes the file, so
        // the byte is on disk before the next flush.
        QFile index(file(QStringLiteral("pins.json")));
        ASSERT_TRUE(index.open(QIODevice::Append));
        index.write(" ");
    }
    controller.showAll();
    EXPECT_FALSE(controller.flush());
    // Retrying cannot help here; only the refusal's own advice is given.
    EXPECT_EQ(controller.state.message,
              QStringLiteral("Could not save the pin layout. Saved pins changed outside Vesk. Reopen Vesk before changing them."));
}

TEST_F(PinControllerTest, ClosingAnUnknownPinKeepsTheRecentMovesPending)
{
    const std::optional<QUuid> id = controller.pin(solidImage(10, 10), QStringLiteral("a"));
    controller.hideAll(); // a change waiting for its write
    const QString before = controller.state.message;
    EXPECT_FALSE(controller.close(QUuid::createUuid()));
    EXPECT_EQ(controller.state.message, before);
    // Counted after the refused close, so the one further write is the one hideAll() asked for;
    // close() neither made it early nor cancelled it.
    const int written = writes;
    settle();
    EXPECT_EQ(writes, written + 1) << "the pending write still happens";

    EXPECT_TRUE(controller.close(*id));
    EXPECT_EQ(controller.state.message, "Pin closed. Your library capture has not changed.");
    EXPECT_TRUE(controller.state.session.pins.isEmpty());
    // Closing a pin also removes its picture, which is stored under the pin's id.
    EXPECT_FALSE(QFile::exists(file(uuidText(*id) + QStringLiteral(".png"))));
}

TEST_F(PinControllerTest, RestoreMovesPinsOffGoneDisplaysAndSavesThatOnlyWithTheNextWrite)
{
    PinSession saved;
    // The pins were saved on displays "2", "9" and "1". Of these only "1" is among the displays
    // set below, so the first two must be given a new one.
    saved.pins = {
        PinnedCapture{QUuid::createUuid(), QStringLiteral("gone"), 20, 20, {4000, 100, 300, 200}, QStringLiteral("2"), 1, false, false},
        PinnedCapture{QUuid::createUuid(), QStringLiteral("straddling"), 20, 20, {1340, 100, 200, 100}, QStringLiteral("9"), 1, false, false},
        PinnedCapture{QUuid::createUuid(), QStringLiteral("partly below"), 20, 20, {600, -150, 300, 200}, QStringLiteral("1"), 1, false, false},
    };
    saveLayout(saved);
    displays = {{QStringLiteral("1"), {0, 0, 1440, 875}, 2}, {QStringLiteral("3"), {1440, 0, 1000, 875}, 1}};

    controller.restore();
    const QList<PinnedCapture>& pins = controller.state.session.pins;
    // The frame started at x = 4000. The nearest place inside the first display is its right edge,
    // 1440 - 300 = 1140. The second pin runs from 1340 to 1540, covered by both displays together,
    // so it stays. The third reaches 150 below the bottom edge and is raised by just that much,
    // its x unchanged.
    EXPECT_EQ(pins[0].frame, QRectF(1140, 100, 300, 200)) << "on no display: pulled inside the first";
    EXPECT_EQ(pins[0].displayID, "1");
    EXPECT_EQ(pins[1].frame, QRectF(1340, 100, 200, 100)) << "straddling two displays";
    EXPECT_EQ(pins[1].displayID, "1");
    EXPECT_EQ(pins[2].frame, QRectF(600, 0, 300, 200)) << "partly off its display: moved the shortest way back, nowhere else";
    // Restoring changes the session without writing; the corrected frames wait as a pending
    // change.
    EXPECT_EQ(writes, 0);
    EXPECT_TRUE(controller.flush()) << "the move is pending";
    EXPECT_EQ(writes, 1);
}

TEST_F(PinControllerTest, AMissingPictureIsToldInThePinsWordsAndFailingLoadsRefuseLaterPins)
{
    PinSession saved;
    saved.pins = {PinnedCapture{QUuid::createUuid(), QStringLiteral("a"), 20, 20, {100, 100, 120, 80}, QStringLiteral("1"), 1, false, false}};
    saveLayout(saved);
    QFile::remove(file(uuidText(saved.pins[0].id) + QStringLiteral(".png")));
    controller.restore();
    EXPECT_EQ(controller.state.message,
              "This pin's image is missing or unreadable. The library capture has not been changed.");
    EXPECT_FALSE(controller.state.images.contains(saved.pins[0].id));

    QFile::remove(file(QStringLiteral("pins.json")));
    // A folder in place of the index makes reading fail. Merely removing the file would not do,
    // since a missing index counts as an empty layout.
    QDir(directory).mkdir(QStringLiteral("pins.json"));
    PinController broken(directory, false, [this] { return displays; });
    broken.restore();
    EXPECT_EQ(broken.state.message, "The saved pin layout is invalid and has been left untouched.");
    // The failed load is remembered: a new pin is refused, because saving it would replace a
    // layout that could not be read.
    EXPECT_EQ(broken.pin(solidImage(10, 10), QStringLiteral("b")), std::nullopt);
    EXPECT_EQ(broken.state.message, "Could not save this pin. Saved pins could not be read. Their files have been "
                                    "preserved at " + directory + ".");
}

TEST_F(PinControllerTest, PreviewsNeverExceedTheImageOrThePinOnItsDisplay)
{
    struct Case {
        QSize image;
        double scale;
        QSize preview;
    };
    // The pin is 600 wide, so scale 2 asks for 1200 pixels and scale 1 for 600. A scale of 0 or
    // NaN gives the same result as 2. The last image has just 1000 pixels across, fewer than 1200,
    // so it keeps its own size and is not enlarged.
    for (const Case& c : std::initializer_list<Case>{
             {{2000, 1000}, 2, {1200, 600}},
             {{2000, 1000}, 0, {1200, 600}},
             {{2000, 1000}, std::numeric_limits<double>::quiet_NaN(), {1200, 600}},
             {{2000, 1000}, 1, {600, 300}},
             {{1000, 400}, 2, {1000, 400}},
         }) {
        SCOPED_TRACE(c.scale);
        displays = {{QStringLiteral("1"), {0, 0, 1440, 875}, c.scale}};
        // A new folder for each case, so no pin or layout from an earlier one is carried over.
        PinController fresh(root.filePath(QUuid::createUuid().toString(QUuid::WithoutBraces)), false, [this] { return displays; });
        const std::optional<QUuid> id = fresh.pin(solidImage(c.image.width(), c.image.height()), QStringLiteral("p"));
        ASSERT_TRUE(id);
        EXPECT_EQ(fresh.state.images.value(*id).size(), c.preview);
    }
}

} // namespace
} // namespace vesk
