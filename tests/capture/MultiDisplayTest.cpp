// The display layout on Qt's offscreen platform with several screens: the suite runs itself again in a child
// process configured with the screens.
#include "capture/FrozenDisplayLayout.h"
#include "capture/FrozenSnapshot.h"
#include "library/VeskError.h"
#include "platform/Platform.h"
#include "support/FakeDisplayList.h"
#include "support/OffscreenScreens.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace vesk;

namespace {

// The offscreen platform lists its screens sorted by name, so "DP-1" is the first display.
const QString layoutJson = QStringLiteral(R"({"screens": [
    {"name": "DP-1", "x": 0, "y": 0, "width": 3024, "height": 1964, "logicalDpi": 96, "dpr": 2},
    {"name": "DP-2", "x": -1920, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 96, "dpr": 1},
    {"name": "DP-3", "x": 0, "y": -1080, "width": 1920, "height": 1080, "logicalDpi": 96, "dpr": 1}]})");

// Replaces the platform's display list with a fake filled from Qt's screens.
// FrozenDisplayLayout::current() reads that list, so call this before it; the returned pointer
// lets a test change the monitors afterwards.
std::shared_ptr<test::FakeDisplayList> installScreens()
{
    auto displays = std::make_shared<test::FakeDisplayList>();
    displays->setMonitors(test::FakeDisplayList::fromQtScreens());
    Platform::setDisplayList(displays);
    return displays;
}

} // namespace

// The parent half of the suite: it starts the child process and judges it by its exit code and
// output. In the child this test skips itself, just as the MultiDisplayChild tests skip themselves
// in the parent.
TEST(MultiDisplay, RunsUnderAScreensConfiguration)
{
    if (test::underScreens()) GTEST_SKIP();
    const auto run = test::runWithScreens(layoutJson, QStringLiteral("MultiDisplayChild.*"));
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    // Skipped tests also leave the exit code at 0, so the count proves that the child tests really
    // ran. It must change when a MultiDisplayChild test is added or removed.
    EXPECT_TRUE(run.output.contains(QStringLiteral("[  PASSED  ] 3 tests"))) << run.output.toStdString();
}

TEST(MultiDisplayChild, LayoutHasNegativeCoordinatesAndScales)
{
    if (!test::underScreens()) GTEST_SKIP();
    installScreens();
    const QList<FrozenDisplay> layout = FrozenDisplayLayout::current();
    ASSERT_EQ(layout.size(), 3);
    // The id is taken from the layout itself, so this compares the frame and scale: 3024 × 1964
    // pixels at scale 2 are 1512 × 982 points.
    EXPECT_EQ(layout[0], FrozenDisplay(layout[0].id, QRectF(0, 0, 1512, 982), 2));
    EXPECT_EQ(layout[0].pixelWidth, 3024);
    EXPECT_EQ(layout[1].frame, QRectF(-1920, 0, 1920, 1080));
    EXPECT_EQ(layout[2].frame, QRectF(0, -1080, 1920, 1080));
    EXPECT_NO_THROW(FrozenSnapshot::validate(layout));
    EXPECT_TRUE(FrozenDisplayLayout::matches(layout, FrozenDisplayLayout::current()));
    // Takes the fake out again, so that it does not stay installed for tests run later in this
    // process.
    Platform::setDisplayList(nullptr);
}

TEST(MultiDisplayChild, CropAcrossDisplaysIsRefused)
{
    if (!test::underScreens()) GTEST_SKIP();
    installScreens();
    QList<FrozenSnapshot::Screen> screens;
    for (const FrozenDisplay& display : FrozenDisplayLayout::current()) {
        // Stills are made in display pixels, because FrozenSnapshot refuses an image of another
        // size.
        QImage still(display.pixelWidth, display.pixelHeight, QImage::Format_RGB32);
        still.fill(Qt::gray);
        screens.append({display, still});
    }
    const FrozenSnapshot snapshot(screens);
    const quint32 main = screens[0].display.id;
    const quint32 left = screens[1].display.id;
    // At scale 2, 50.5 × 10 points become 101 × 20 pixels. The next crop is on a display of scale
    // 1, where points and pixels are the same.
    EXPECT_EQ(snapshot.crop({main, QRectF(100, 100, 50.5, 10)}).size(), QSize(101, 20));
    EXPECT_EQ(snapshot.crop({left, QRectF(-1000, 10, 100, 10)}).size(), QSize(100, 10));
    try {
        // The rectangle runs from x = -10 to 40, so its first 10 points lie on the display to the
        // left.
        snapshot.crop({main, QRectF(-10, 100, 50, 10)});
        ADD_FAILURE() << "a crop across two displays was accepted";
    } catch (const VeskError& error) {
        EXPECT_EQ(error.sentence(), QStringLiteral("Select an area entirely inside one frozen display."));
    }
    Platform::setDisplayList(nullptr);
}

TEST(MultiDisplayChild, AChangedOrLostDisplayIsNoticed)
{
    if (!test::underScreens()) GTEST_SKIP();
    auto displays = installScreens();
    const QList<FrozenDisplay> before = FrozenDisplayLayout::current();
    QSignalSpy changed(displays.get(), &DisplayList::changed);

    QList<ScreenMonitor> moved = test::FakeDisplayList::fromQtScreens();
    // Only the position changes, not the resolution, and that already makes the layouts differ.
    moved[1].nativeRect.translate(-10, 0);
    displays->setMonitors(moved);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(FrozenDisplayLayout::matches(before, FrozenDisplayLayout::current()));

    moved[1].id = 0;  // a screen RandR no longer reports
    displays->setMonitors(moved);
    try {
        // The lost display makes the whole call throw; it is not left out of a shorter list.
        FrozenDisplayLayout::current();
        ADD_FAILURE() << "a display without an id was accepted";
    } catch (const VeskError& error) {
        EXPECT_EQ(error.sentence(), QStringLiteral("A display is no longer available. Try again."));
    }
    Platform::setDisplayList(nullptr);
}
