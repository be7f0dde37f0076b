/*
 * Checks that FrozenCaptureSource::freeze takes a still of each display, and that it stops on an
 * oversized layout, a layout that changes midway or a cancellation. Fakes for the display list,
 * windows, grabber and cursor are installed on Platform before each test and removed after it. A
 * test adjusts the fakes or the settings first, then calls the freeze helper, which waits for the
 * task and returns the snapshot or lets the error through. The grabber's list of rectangles shows
 * how far the freeze got.
 */
#include "capture/FrozenCaptureSource.h"
#include "library/CancellationError.h"
#include "platform/Platform.h"
#include "support/AwaitTask.h"
#include "support/ErrorSentence.h"
#include "support/FakeDisplayList.h"
#include "support/FakeScreen.h"

#include <gtest/gtest.h>

using namespace vesk;

namespace {

class FrozenCaptureSourceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The displays sit side by side: the first covers x from 0 to 299, the second starts at
        // 300.
        displays->setMonitors({{1, QStringLiteral("DP-1"), QRect(0, 0, 300, 200), true},
                               {2, QStringLiteral("DP-2"), QRect(300, 0, 100, 100), false}});
        Platform::setDisplayList(displays);
        Platform::setWindowList(windows);
        Platform::setScreenGrabber(grabber);
        Platform::setScreenCursor(cursor);
    }
    void TearDown() override
    {
        Platform::setDisplayList(nullptr);
        Platform::setWindowList(nullptr);
        Platform::setScreenGrabber(nullptr);
        Platform::setScreenCursor(nullptr);
    }

    // Uses settings as they stand at the call, so tests must change them beforehand. The default
    // callback never cancels.
    FrozenSnapshot freeze(std::function<bool()> cancelled = [] { return false; })
    {
        return test::awaitTask(FrozenCaptureSource::freeze(settings, QString(), std::move(cancelled)));
    }

    std::shared_ptr<test::FakeDisplayList> displays = std::make_shared<test::FakeDisplayList>();
    std::shared_ptr<test::FakeWindowList> windows = std::make_shared<test::FakeWindowList>();
    std::shared_ptr<test::FakeScreenGrabber> grabber = std::make_shared<test::FakeScreenGrabber>();
    std::shared_ptr<test::FakeScreenCursor> cursor = std::make_shared<test::FakeScreenCursor>();
    CaptureSettings settings;
};

} // namespace

TEST_F(FrozenCaptureSourceTest, GrabsEveryDisplayInLayoutOrderAtFullResolution)
{
    QImage arrow(4, 4, QImage::Format_ARGB32_Premultiplied);
    arrow.fill(Qt::white);
    cursor->pointer = CursorImage{arrow, QPoint(0, 0), QPoint(10, 10)};
    settings.includeCursor = true;
    const FrozenSnapshot snapshot = freeze();
    ASSERT_EQ(snapshot.screens().size(), 2);
    EXPECT_EQ(grabber->grabs, (QList<QRect>{QRect(0, 0, 300, 200), QRect(300, 0, 100, 100)}));
    EXPECT_EQ(snapshot.screens()[0].display.id, 1u);
    EXPECT_EQ(snapshot.screens()[0].image.size(), QSize(300, 200));
    EXPECT_EQ(snapshot.screens()[0].image.pixelColor(11, 11), QColor(Qt::white));
    // The same local point on the second display keeps the grabbed grey: the pointer is drawn only
    // on the display it is over.
    EXPECT_EQ(snapshot.screens()[1].image.pixelColor(11, 11), QColor(Qt::darkGray));
}

TEST_F(FrozenCaptureSourceTest, RefusesLimitsAndChangesWithTheirSentences)
{
    // 12000 × 10001 is 120,012,000 pixels, just past the limit of 120 million.
    displays->setMonitors({{1, QStringLiteral("DP-1"), QRect(0, 0, 12000, 10001), true}});
    EXPECT_EQ(test::errorSentence([&] { freeze(); }),
              QStringLiteral("These displays exceed the 120-megapixel freeze limit. Reduce their resolution or "
                             "disconnect a display, then try again."));
    // The limit is checked before any grabbing starts.
    EXPECT_TRUE(grabber->grabs.isEmpty());

    displays->setMonitors({{1, QStringLiteral("DP-1"), QRect(0, 0, 300, 200), true},
                           {2, QStringLiteral("DP-2"), QRect(300, 0, 100, 100), false}});
    // Shifts the second display from x = 300 to 310 while the freeze is under way. The sizes stay
    // the same, so a change of position alone has to be noticed.
    grabber->onGrab = [&] {
        QList<ScreenMonitor> moved = displays->monitors();
        moved[1].nativeRect.moveLeft(310);
        displays->setMonitors(moved);
    };
    EXPECT_EQ(test::errorSentence([&] { freeze(); }), QStringLiteral("Your display layout changed while freezing. Try again."));
}

TEST_F(FrozenCaptureSourceTest, StopsWhenCancelled)
{
    int asked = 0;
    // The callback answers false twice and true from the third call on, by which time one display
    // has been grabbed.
    EXPECT_THROW(freeze([&] { return ++asked > 2; }), CancellationError);  // before the second display
    EXPECT_EQ(grabber->grabs.size(), 1);
}
