/*
 * Checks which windows a capture keeps, what colour or picture stands in for the rest, and which
 * pixels of a grabbed image that replaces. Tests that go through CaptureAppearance::filter start
 * from one shared desktop of six windows, while the others fill in a CaptureFilter or ScreenMask
 * by hand to pin down the painting alone. Images to be painted start out red, so a red pixel
 * afterwards was left alone and another colour was painted over. Window lists run from the bottom
 * of the stack to the top, and that order decides which window covers which.
 */
#include "capture/CaptureAppearance.h"
#include "capture/CaptureWallpaper.h"

#include <gtest/gtest.h>

using namespace vesk;

namespace {

// The rectangle in points and the one in pixels are equal, so a coordinate in these tests can be
// read as either.
ScreenDisplay display()
{
    return ScreenDisplay{1, QStringLiteral("DP-1"), QRectF(0, 0, 200, 100), 1, QRect(0, 0, 200, 100)};
}

// Frame and client rectangle are the same, so no result here depends on window decorations.
// onScreen has to be set, since the filter drops a window without it.
ScreenWindow window(quint32 id, WindowKind kind, QRect rect, bool own = false)
{
    ScreenWindow w;
    w.id = id;
    w.kind = kind;
    w.frameRect = rect;
    w.clientRect = rect;
    w.onScreen = true;
    w.own = own;
    return w;
}

// Later entries lie above earlier ones. Window 6 is the only one marked as own, and the two docks
// differ only in id and place: the one along the top edge counts as the menu bar.
const QList<ScreenWindow> desktop = {
    window(1, WindowKind::desktop, QRect(0, 0, 200, 100)),
    window(2, WindowKind::normal, QRect(10, 10, 50, 50)),
    window(3, WindowKind::dock, QRect(0, 0, 200, 8)),     // top panel: the menu bar
    window(4, WindowKind::dock, QRect(0, 90, 200, 10)),   // bottom panel: the dock
    window(5, WindowKind::notification, QRect(150, 10, 40, 20)),
    window(6, WindowKind::dialog, QRect(100, 20, 30, 30), true),
};

} // namespace

// Window 6 is excluded in each case because it is own. The desktop window 1 and the bottom dock 4
// land in neither set, so they are simply not kept. Banner 5 moves to excluded only when recording
// and hideBanners are both true, and a hidden menu bar drops 3 from included without adding it to
// excluded.
TEST(CaptureAppearance, CleanDesktopKeepsOnlyOtherProgramsWindows)
{
    const struct {
        bool recording;
        bool hideBanners;
        bool menuBar;
        QSet<quint32> included;
        QSet<quint32> excluded;
    } cases[] = {
        {false, false, true, {2, 3, 5}, {6}},
        {false, true, true, {2, 3, 5}, {6}},  // banners stay in screenshots
        {true, true, true, {2, 3}, {5, 6}},
        {true, false, false, {2, 5}, {6}},
    };
    for (const auto& c : cases) {
        CaptureSettings settings;
        settings.cleanDesktop = true;
        settings.hideNotificationBanners = c.hideBanners;
        settings.showMenuBar = c.menuBar;
        const CaptureFilter filter = CaptureAppearance::filter(desktop, display(), c.recording, nullptr, settings);
        EXPECT_TRUE(filter.cleanDesktop);
        EXPECT_EQ(filter.included, c.included) << c.recording << c.hideBanners << c.menuBar;
        EXPECT_EQ(filter.excluded, c.excluded) << c.recording << c.hideBanners << c.menuBar;
        EXPECT_EQ(filter.includeMenuBar, c.menuBar);
        EXPECT_FALSE(filter.wallpaper.has_value());
    }
    // A window that is off screen does not even enter the filter's window list, so later steps
    // never see its rectangle.
    ScreenWindow hidden = window(7, WindowKind::normal, QRect(0, 0, 10, 10));
    hidden.onScreen = false;
    EXPECT_TRUE(CaptureAppearance::filter({hidden}, display(), false, nullptr, {}).windows.isEmpty());
}

// A name that matches no preset exactly gets the same dark colour as Midnight. That covers "Custom
// image", where the colour is set even though a picture may be used, and "mint" with a small
// letter.
TEST(CaptureAppearance, ConfigureColoursOnlyTheCleanDesktop)
{
    const struct {
        QString name;
        QColor colour;
    } cases[] = {
        {QStringLiteral("Mint"), QColor::fromRgbF(0.68f, 0.90f, 0.79f)},
        {QStringLiteral("Paper"), QColor::fromRgbF(0.94f, 0.93f, 0.89f)},
        {QStringLiteral("Ocean"), QColor::fromRgbF(0.17f, 0.31f, 0.43f)},
        {QStringLiteral("Midnight"), QColor::fromRgbF(0.055f, 0.085f, 0.1f)},
        {QStringLiteral("Custom image"), QColor::fromRgbF(0.055f, 0.085f, 0.1f)},
        {QStringLiteral("mint"), QColor::fromRgbF(0.055f, 0.085f, 0.1f)},  // names are case-sensitive
    };
    for (const auto& c : cases) {
        CaptureSettings settings;
        settings.cleanDesktop = true;
        settings.captureBackground = c.name;
        CaptureConfiguration configuration;
        CaptureAppearance::configure(configuration, settings);
        EXPECT_EQ(configuration.backgroundColor, c.colour) << c.name.toStdString();
    }
    // cleanDesktop keeps its default here, which is off, so the chosen background must leave the
    // configuration without a colour.
    CaptureSettings off;
    off.captureBackground = QStringLiteral("Mint");
    CaptureConfiguration untouched;
    CaptureAppearance::configure(untouched, off);
    EXPECT_FALSE(untouched.backgroundColor.has_value());
}

// The 4 by 2 picture comes out at the display's 200 by 100. Both have the ratio 2 to 1, so this
// does not show how a picture of another shape is fitted. The second call passes the same
// wallpaper, which leaves the setting as the only reason for it to be missing.
TEST(CaptureAppearance, TheWallpaperCountsOnlyForTheCleanDesktop)
{
    QImage picture(4, 2, QImage::Format_RGB32);
    picture.fill(Qt::green);
    const CaptureWallpaper wallpaper(picture, display());
    CaptureSettings settings;
    settings.cleanDesktop = true;
    settings.captureBackground = QStringLiteral("Custom image");
    const CaptureFilter filter = CaptureAppearance::filter(desktop, display(), false, &wallpaper, settings);
    ASSERT_TRUE(filter.wallpaper.has_value());
    EXPECT_EQ(filter.wallpaper->size(), QSize(200, 100));
    settings.cleanDesktop = false;
    EXPECT_FALSE(CaptureAppearance::filter(desktop, display(), false, &wallpaper, settings).wallpaper.has_value());
}

TEST(CaptureFilter, BackgroundFillsWhatNoIncludedWindowShows)
{
    CaptureFilter filter;
    filter.display = display();
    filter.cleanDesktop = true;
    // 2 is included; 9, an excluded window, lies over part of it: that part cannot be recovered.
    filter.windows = {window(2, WindowKind::normal, QRect(10, 10, 50, 50)),
                      window(9, WindowKind::notification, QRect(40, 40, 40, 40))};
    filter.included = {2};
    QImage image(100, 100, QImage::Format_RGB32);  // root pixels (0, 0) to (100, 100)
    image.fill(Qt::red);
    // The last argument is false for an image read off the screen, where a covering window's
    // pixels have replaced what was below it. Window 2 spans 10 to 59 and window 9 spans 40 to 79
    // on both axes, so (20, 20) shows window 2 alone, (45, 45) shows 9 on top of it, (70, 70) only
    // 9, and (5, 5) neither.
    filter.apply(image, QPoint(0, 0), Qt::blue, false);
    EXPECT_EQ(image.pixelColor(20, 20), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(5, 5), QColor(Qt::blue));
    EXPECT_EQ(image.pixelColor(45, 45), QColor(Qt::blue));
    EXPECT_EQ(image.pixelColor(70, 70), QColor(Qt::blue));

    // An image of part of the display, offset in root pixels.
    QImage part(20, 20, QImage::Format_RGB32);
    part.fill(Qt::red);
    // The origin is added to each image pixel to find its place on the root. Window 2 ends at root
    // x 59, so in this part its last column is 9.
    filter.apply(part, QPoint(50, 0), Qt::blue, false);
    EXPECT_EQ(part.pixelColor(5, 15), QColor(Qt::red));   // root (55, 15)
    EXPECT_EQ(part.pixelColor(15, 15), QColor(Qt::blue)); // root (65, 15)

    // Not being in included is no reason to paint once the clean desktop is off; only excluded
    // windows and a hidden menu bar are, and this filter names neither.
    filter.cleanDesktop = false;
    part.fill(Qt::red);
    filter.apply(part, QPoint(50, 0), Qt::blue, false);
    EXPECT_EQ(part.pixelColor(15, 15), QColor(Qt::red));
}

TEST(CaptureFilter, AComposedPictureIsBuiltFromTheKeptWindowsWhole)
{
    CaptureFilter filter;
    filter.display = display();
    filter.cleanDesktop = true;
    filter.windows = {window(2, WindowKind::normal, QRect(10, 10, 50, 50)),
                      window(9, WindowKind::notification, QRect(40, 40, 40, 40)),
                      window(3, WindowKind::dock, QRect(0, 0, 200, 8))};
    filter.included = {2};
    filter.excluded = {9};
    filter.menuBar = {3};
    // With the clean desktop on, the composition lists the windows to draw. Otherwise only stays
    // unset and leftOut lists those to skip, as the loop below checks.
    EXPECT_EQ(filter.composition().only, QSet<quint32>{2});
    // The window under the left-out one is drawn whole; only the desktop around it is painted over.
    const QRegion painted = filter.leftOut(QRect(0, 0, 100, 100), true);
    // In a composed picture window 9 was never drawn, so window 2 is whole at (45, 45) and must
    // not be painted. The same point in a screen grab turns blue in the test above.
    EXPECT_FALSE(painted.contains(QPoint(45, 45)));
    EXPECT_TRUE(painted.contains(QPoint(70, 70)));
    EXPECT_TRUE(painted.contains(QPoint(5, 5)));

    // Without the clean desktop nothing is painted: left-out windows are simply not drawn.
    filter.cleanDesktop = false;
    for (const bool menuBar : {true, false}) {
        filter.includeMenuBar = menuBar;
        EXPECT_TRUE(filter.leftOut(QRect(0, 0, 200, 100), true).isEmpty());
        EXPECT_FALSE(filter.composition().only.has_value());
        EXPECT_EQ(filter.composition().leftOut, menuBar ? QSet<quint32>{9} : QSet<quint32>({9, 3}));
    }
}

// Window 8 is appended last and so lies above the panel, whose pixels it hides from x 180 on.
// Painting the whole panel rectangle would wipe out that part of window 8.
TEST(CaptureFilter, TheMenuBarOffLeavesTheTopPanelOutWithoutTheCleanDesktop)
{
    QList<ScreenWindow> windows = desktop;
    windows.append(window(8, WindowKind::normal, QRect(180, 0, 20, 30)));  // over the panel's right end
    for (const bool showMenuBar : {false, true}) {
        CaptureSettings settings;
        settings.showMenuBar = showMenuBar;
        const CaptureFilter filter = CaptureAppearance::filter(windows, display(), false, nullptr, settings);
        EXPECT_EQ(filter.menuBar, QSet<quint32>{3});
        QImage image(200, 100, QImage::Format_RGB32);
        image.fill(Qt::red);
        filter.apply(image, QPoint(0, 0), Qt::black, false);
        const QColor panel = showMenuBar ? QColor(Qt::red) : QColor(Qt::black);
        EXPECT_EQ(image.pixelColor(5, 4), panel) << showMenuBar;
        EXPECT_EQ(image.pixelColor(185, 4), QColor(Qt::red)) << "a window above the panel stays";
        // Window 6 is left out as well, being own, but it covers y 20 to 49, so this point just
        // misses it.
        EXPECT_EQ(image.pixelColor(100, 50), QColor(Qt::red));
        EXPECT_EQ(image.pixelColor(100, 95), QColor(Qt::red)) << "other panels stay";
    }
}

TEST(CaptureFilter, ExcludedWindowsBecomeTheBackgroundWithoutTheCleanDesktop)
{
    // Vesk's dialog 6 at (100, 20, 30, 30), partly under another program's window at (120, 20, 30, 30), and the
    // banner 5 at (150, 10, 40, 20) which a recording with banners hidden leaves out.
    QList<ScreenWindow> windows = desktop;
    windows.append(window(8, WindowKind::normal, QRect(120, 20, 30, 30)));
    CaptureSettings settings;
    settings.hideNotificationBanners = true;
    const struct {
        bool recording;
        QColor banner;
    } cases[] = {{false, Qt::red}, {true, Qt::black}};
    for (const auto& c : cases) {
        // Hiding banners is switched on in both rounds, yet the banner goes only when recording is
        // true.
        const CaptureFilter filter = CaptureAppearance::filter(windows, display(), c.recording, nullptr, settings);
        QImage image(200, 100, QImage::Format_RGB32);
        image.fill(Qt::red);
        filter.apply(image, QPoint(0, 0), Qt::black, false);
        EXPECT_EQ(image.pixelColor(110, 30), QColor(Qt::black)) << "own window";
        EXPECT_EQ(image.pixelColor(125, 30), QColor(Qt::red)) << "the window above it";
        EXPECT_EQ(image.pixelColor(170, 15), c.banner) << c.recording;
        EXPECT_EQ(image.pixelColor(30, 30), QColor(Qt::red));
        // The top of the painted area tells what was left out: window 6 begins at y 20, and the
        // banner, when it goes too, at y 10. Both end above y 60, so the lower strip asked for
        // next has nothing to paint.
        EXPECT_EQ(filter.leftOut(QRect(0, 0, 200, 100), false).boundingRect().top(), c.recording ? 10 : 20);
        EXPECT_TRUE(filter.leftOut(QRect(0, 60, 200, 40), false).isEmpty()) << "nothing left out below";
    }
}

// The region is in root pixels and the image starts at root x 20, so image x 5, 15 and 35 are root
// x 25, 35 and 55. The first and last fall in the two rectangles, and the middle one in the gap
// between them.
TEST(ScreenMask, PaintsTheColourOrThePictureOverItsRegionOnly)
{
    ScreenMask mask;
    mask.region = QRegion(QRect(10, 10, 20, 20)) + QRect(50, 0, 10, 10);
    mask.background = Qt::blue;
    QImage image(40, 40, QImage::Format_RGB32);  // root (20, 0) to (60, 40)
    image.fill(Qt::red);
    mask.apply(image, QPoint(20, 0));
    EXPECT_EQ(image.pixelColor(5, 15), QColor(Qt::blue));   // root (25, 15)
    EXPECT_EQ(image.pixelColor(15, 15), QColor(Qt::red));   // root (35, 15)
    EXPECT_EQ(image.pixelColor(35, 5), QColor(Qt::blue));   // root (55, 5)

    // The picture is laid over the screen from its own corner; its pixels are copied, not scaled.
    QImage picture(100, 100, QImage::Format_RGB32);
    picture.fill(Qt::white);
    // Root (25, 15) less the picture's origin (5, 5) is picture pixel (20, 10). One green pixel
    // among white ones reveals scaling or a shift, since its right neighbour must still be white.
    picture.setPixelColor(25 - 5, 15 - 5, Qt::green);
    mask.picture = picture;
    mask.pictureOrigin = QPoint(5, 5);
    image.fill(Qt::red);
    // Once a picture is set it is used instead of the blue background, but the region still limits
    // where it lands.
    mask.apply(image, QPoint(20, 0));
    EXPECT_EQ(image.pixelColor(5, 15), QColor(Qt::green));
    EXPECT_EQ(image.pixelColor(6, 15), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(15, 15), QColor(Qt::red));
}
