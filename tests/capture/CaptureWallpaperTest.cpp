/*
 * Checks when CaptureWallpaper::prepare yields a wallpaper, when it fails and how the picture is
 * fitted to the display. The fixture puts one fake display of 200 × 100 in place and a temporary
 * library with an Assets folder. Its prepare helper builds the settings and waits for the task, so
 * an empty optional means no wallpaper is wanted, while a failure arrives as an exception.
 */
#include "capture/CaptureWallpaper.h"
#include "platform/Platform.h"
#include "support/AwaitTask.h"
#include "support/ErrorSentence.h"
#include "support/FakeDisplayList.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vesk;

namespace {

class CaptureWallpaperTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        displays->setMonitors({{5, QStringLiteral("DP-1"), QRect(0, 0, 200, 100), true}});
        Platform::setDisplayList(displays);
        // QImage::save does not create folders, so Assets must exist before a test saves the
        // picture.
        QDir(library.path()).mkpath(QStringLiteral("Assets"));
    }
    // The display list is set on Platform, outside the fixture, so it is cleared for the next
    // test.
    void TearDown() override { Platform::setDisplayList(nullptr); }

    std::optional<CaptureWallpaper> prepare(const QString& background, quint32 displayID = 5, bool clean = true)
    {
        ScreenDisplay display = Platform::displayList().displays().first();
        // Only this copy gets the new id. The list still holds display 5, so passing 99 stands for
        // a display that has gone.
        display.id = displayID;
        CaptureSettings settings;
        settings.cleanDesktop = clean;
        settings.captureBackground = background;
        return test::awaitTask(CaptureWallpaper::prepare(display, settings, library.path()));
    }

    std::shared_ptr<test::FakeDisplayList> displays = std::make_shared<test::FakeDisplayList>();
    QTemporaryDir library;
    // Initialised from library, so it must stay declared after it.
    const QString picture = library.filePath(QStringLiteral("Assets/CaptureBackground.png"));
};

} // namespace

TEST_F(CaptureWallpaperTest, NoneUnlessCleanDesktopWithCustomImage)
{
    // No picture file exists: none of these may try to read it.
    for (const char* name : {"Midnight", "Mint", "Paper", "Ocean", "custom image"}) {
        // The last name differs from the accepted one only in its capital letter, so the match is
        // case-sensitive.
        EXPECT_FALSE(prepare(QString::fromLatin1(name)).has_value()) << name;
    }
    EXPECT_FALSE(prepare(QStringLiteral("Custom image"), 5, false).has_value());
}

TEST_F(CaptureWallpaperTest, RefusesAGoneDisplayBeforeLoadingAndAnUnreadablePicture)
{
    // The picture is missing here too, so getting this sentence shows that the display is checked
    // first.
    EXPECT_EQ(test::errorSentence([&] { prepare(QStringLiteral("Custom image"), 99); }),
              QStringLiteral("The selected display disconnected. Try the capture again."));
    EXPECT_EQ(test::errorSentence([&] { prepare(QStringLiteral("Custom image")); }),
              QStringLiteral("Choose a readable PNG, JPEG, HEIC or TIFF background."));
}

TEST_F(CaptureWallpaperTest, CoversTheDisplayCentredWithTheOverflowCut)
{
    // Twice as wide as the 2:1 display: the left and right quarters (red, blue) fall outside.
    QImage wide(400, 100, QImage::Format_RGB32);
    wide.fill(Qt::green);
    // At full height the picture needs no scaling and is 400 − 200 = 200 columns too wide. Cutting
    // 100 from each side leaves columns 100 to 299, all green.
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 100; ++x) {
            wide.setPixelColor(x, y, Qt::red);
            wide.setPixelColor(399 - x, y, Qt::blue);
        }
    }
    ASSERT_TRUE(wide.save(picture));
    const auto wallpaper = prepare(QStringLiteral("Custom image"));
    ASSERT_TRUE(wallpaper.has_value());
    EXPECT_EQ(wallpaper->display().id, 5u);
    const QImage drawn = wallpaper->drawn();
    ASSERT_EQ(drawn.size(), QSize(200, 100));
    // Squeezing the whole picture in would put red at 2 and blue at 197.
    for (int x : {2, 100, 197}) EXPECT_EQ(drawn.pixelColor(x, 50), QColor(Qt::green)) << x;
}
