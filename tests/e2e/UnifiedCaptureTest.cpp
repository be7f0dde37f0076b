// All-in-one capture against a private Xvfb: the windows it offers and the stills it takes.
#include "capture/allinone/UnifiedCaptureSource.h"
#include "platform/Platform.h"
#include "support/AwaitTask.h"
#include "support/HelperProcess.h"
#include "support/XvfbSession.h"
#include "support/X11ScreenServices.h"

#include <gtest/gtest.h>

#include <optional>

using namespace vesk;
using vesk::test::HelperProcess;
using vesk::test::XvfbSession;

namespace {

class UnifiedCapture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(x.isRunning()) << "Xvfb did not start";
        screen.emplace(x.display());
    }
    void TearDown() override
    {
        screen.reset();
    }

    XvfbSession x{QStringLiteral("1280x720x24")};
    std::optional<test::X11ScreenServices> screen;
};

} // namespace

TEST_F(UnifiedCapture, OffersOnlyWindowsLargeEnoughAndTakesTheirStills)
{
    HelperProcess fixture(x, QStringLiteral("screen_fixture"),
                          {QStringLiteral("Unified small;normal;#c03020;40,40,100,60"),
                           QStringLiteral("Unified large;normal;#2040c0;400,200,300,200")});
    ASSERT_EQ(fixture.waitFor(QStringLiteral("ready")), QStringLiteral("ready")) << fixture.seen();

    const std::function<bool()> running = [] { return false; };
    const UnifiedCaptureScene scene = test::awaitTask(UnifiedCaptureSource::prepare({}, QString(), running));
    ASSERT_EQ(scene.displays().size(), 1);
    EXPECT_EQ(scene.displays()[0].frame, QRectF(0, 0, 1280, 720));
    EXPECT_EQ(scene.snapshot.screens()[0].image.pixelColor(60, 60), QColor(QStringLiteral("#c03020")));
    QStringList titles;
    for (const UnifiedCaptureWindow& window : scene.windows) titles.append(window.title);
    ASSERT_EQ(titles, QStringList{QStringLiteral("Unified large")});
    const UnifiedCaptureWindow& large = scene.windows[0];
    EXPECT_GT(large.processID, 0);
    EXPECT_FALSE(large.application.isEmpty());
    EXPECT_EQ(large.frame.size(), QSizeF(300, 200));

    const QImage window = test::awaitTask(UnifiedCaptureSource::image(
        {UnifiedCaptureKind::screenshot, UnifiedCaptureTarget::window(large), {}}, {}, QString(), running));
    ASSERT_EQ(window.size(), QSize(300, 200));
    EXPECT_EQ(window.pixelColor(150, 100), QColor(QStringLiteral("#2040c0")));

    // An area over the large window's corner, at the display's own pixels.
    const QImage area = test::awaitTask(UnifiedCaptureSource::image(
        {UnifiedCaptureKind::text, UnifiedCaptureTarget::area(scene.displays()[0], QRectF(380, 180, 40, 40)), {}}, {},
        QString(), running));
    ASSERT_EQ(area.size(), QSize(40, 40));
    EXPECT_EQ(area.pixelColor(30, 30), QColor(QStringLiteral("#2040c0")));
    EXPECT_NE(area.pixelColor(5, 5), QColor(QStringLiteral("#2040c0")));
}
