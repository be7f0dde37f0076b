// The X11 screen layer and display captures against a private Xvfb with windows of known colours and types.
#include "capture/CaptureAppearance.h"
#include "capture/CaptureStill.h"
#include "platform/Platform.h"
#include "platform/PlatformError.h"
#include "platform/screen/DisplayList.h"
#include "platform/screen/ScreenCursor.h"
#include "platform/screen/WindowList.h"
#include "platform/screen/XcbConnection.h"
#include "platform/screen/XcbImageReader.h"
#include "platform/screen/XcbOwnWindows.h"
#include "platform/screen/XcbScreenGrabber.h"
#include "platform/screen/XcbScreenPicture.h"
#include "support/AwaitTask.h"
#include "support/XvfbSession.h"
#include "support/BuiltProgram.h"
#include "support/ChildProcess.h"
#include "support/WaitUntil.h"
#include "support/XvfbScreenTest.h"

#include <QProcess>
#include <QScopeGuard>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

using namespace vesk;
using vesk::test::XvfbSession;

namespace {

const QColor red(220, 30, 40);
const QColor blue(20, 40, 200);
const QColor green(30, 180, 60);

// Windows shown by a helper process; gone when it ends.
class Fixture {
public:
    Fixture(const XvfbSession& x, const QStringList& windows)
    {
        process_.setProcessEnvironment(x.environment());
        vesk::test::startBuiltProgram(process_, QStringLiteral("screen_fixture"), windows);
        ready_ = vesk::test::nextLine(process_).trimmed() == "ready";
    }
    ~Fixture()
    {
        process_.closeWriteChannel();
        if (!process_.waitForFinished(5000)) process_.kill();
        process_.waitForFinished();
    }
    bool ready() const { return ready_; }
    qint64 pid() const { return process_.processId(); }

private:
    QProcess process_;
    bool ready_ = false;
};

QString window(const QString& title, const QString& type, QColor colour, QRect box)
{
    return QStringLiteral("%1;%2;%3;%4,%5,%6,%7")
        .arg(title, type, colour.name())
        .arg(box.x())
        .arg(box.y())
        .arg(box.width())
        .arg(box.height());
}

class ScreenLayer : public test::XvfbScreenTest {
protected:
    const ScreenWindow* find(const QList<ScreenWindow>& windows, const QString& title)
    {
        for (const ScreenWindow& w : windows) {
            if (w.title == title) return &w;
        }
        return nullptr;
    }
};

} // namespace

TEST_F(ScreenLayer, ListsTheDisplayAndGrabsItWithAndWithoutSharedMemory)
{
    Fixture fixture(x, {window(QStringLiteral("Fixture red"), QStringLiteral("normal"), red, QRect(100, 80, 400, 300))});
    ASSERT_TRUE(fixture.ready());

    const QList<ScreenDisplay> displays = Platform::displayList().displays();
    ASSERT_EQ(displays.size(), 1);
    EXPECT_NE(displays[0].id, 0u);
    EXPECT_EQ(displays[0].nativeRect, QRect(0, 0, 1280, 720));
    EXPECT_EQ(displays[0].frame, QRectF(0, 0, 1280, 720));

    for (bool shm : {true, false}) {
        XcbScreenGrabber grabber(screen->connection, shm);
        const QImage still = grabber.grab(displays[0].nativeRect, {});
        ASSERT_EQ(still.size(), QSize(1280, 720)) << shm;
        EXPECT_EQ(still.pixelColor(300, 200), red) << shm;
        EXPECT_NE(still.pixelColor(50, 50), red) << shm;
        EXPECT_EQ(qAlpha(still.pixel(0, 0)), 255);
        // Outside the root window: black, the rest in place.
        const QImage corner = grabber.grab(QRect(-10, 70, 20, 20), {});
        EXPECT_EQ(corner.pixelColor(0, 0), QColor(Qt::black));
    }
}

TEST_F(ScreenLayer, ListsWindowsWithTheirTypesAndGrabsOneUnobscured)
{
    Fixture fixture(x, {window(QStringLiteral("Fixture red"), QStringLiteral("normal"), red, QRect(100, 80, 400, 300)),
                        window(QStringLiteral("Fixture cover"), QStringLiteral("normal"), green, QRect(300, 200, 300, 300)),
                        window(QStringLiteral("Fixture dock"), QStringLiteral("dock"), blue, QRect(0, 680, 1280, 40))});
    ASSERT_TRUE(fixture.ready());

    const QList<ScreenWindow> windows = Platform::windowList().windows();
    const ScreenWindow* redWindow = find(windows, QStringLiteral("Fixture red"));
    const ScreenWindow* dock = find(windows, QStringLiteral("Fixture dock"));
    ASSERT_TRUE(redWindow && dock);
    EXPECT_EQ(redWindow->clientRect, QRect(100, 80, 400, 300));
    EXPECT_EQ(redWindow->kind, WindowKind::normal);
    EXPECT_TRUE(redWindow->onScreen);
    EXPECT_TRUE(redWindow->normalLevel());
    EXPECT_EQ(redWindow->pid, fixture.pid());
    EXPECT_FALSE(redWindow->own);
    EXPECT_EQ(dock->kind, WindowKind::dock);
    EXPECT_FALSE(dock->normalLevel());

    // The cover sits over the red window's corner; the window still is all red and the client's size.
    EXPECT_EQ(Platform::screenGrabber().grab(QRect(450, 350, 1, 1), {}).pixelColor(0, 0), green);
    const QImage still = Platform::screenGrabber().grabWindow(redWindow->id);
    ASSERT_EQ(still.size(), QSize(400, 300));
    EXPECT_EQ(still.pixelColor(399, 299), red);
    EXPECT_EQ(still.pixelColor(0, 0), red);

    EXPECT_THROW(Platform::screenGrabber().grabWindow(0x7ffffff), PlatformError);
}

// Other programs' titles are read by the type they were written in, and no control character of theirs is kept.
TEST_F(ScreenLayer, ReadsTitlesByTheirType)
{
    struct Row {
        const char* property;
        const char* type;
        QByteArray bytes;
        QString title;
    };
    const QString mixed = QStringLiteral("Grüße — 日本 ok");
    const Row rows[] = {
        {"_NET_WM_NAME", "UTF8_STRING", mixed.toUtf8(), mixed},
        {"WM_NAME", "UTF8_STRING", mixed.toUtf8(), mixed},
        {"WM_NAME", "STRING", QByteArray("Gr\xfc\xdf" "e"), QStringLiteral("Grüße")},
        // As xterm sets it: the dash in a UTF-8 segment, the CJK in JIS X 0208.
        {"WM_NAME", "COMPOUND_TEXT", QByteArray("Gr\xfc\xdf" "e \x1b%G\xe2\x80\x94\x1b%@ \x1b$(BF|K\\\x1b(B ok"), mixed},
        {"WM_NAME", "STRING", QByteArray("red\x1b[31m\tline\nend\x7f"), QStringLiteral("red[31m line end")},
        {"WM_NAME", "ATOM", QByteArray("four"), QString()},
    };
    XcbConnection& c = *screen->connection;
    for (const Row& row : rows) {
        const xcb_window_t id = xcb_generate_id(c.get());
        xcb_create_window(c.get(), XCB_COPY_FROM_PARENT, id, c.root(), 10, 10, 50, 50, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_change_property(c.get(), XCB_PROP_MODE_REPLACE, id, c.atom(row.property), c.atom(row.type), 8,
                            uint32_t(row.bytes.size()), row.bytes.constData());
        xcb_map_window(c.get(), id);
        xcb_flush(c.get());
        const QList<ScreenWindow> windows = Platform::windowList().windows();
        const auto listed = std::find_if(windows.cbegin(), windows.cend(), [&](const ScreenWindow& w) { return w.id == id; });
        ASSERT_NE(listed, windows.cend()) << row.property << " " << row.type;
        EXPECT_EQ(listed->title, row.title) << row.property << " " << row.type;
        xcb_destroy_window(c.get(), id);
    }
}

// Once the X server is gone its replies never come: every read says so instead of touching a missing reply.
TEST_F(ScreenLayer, AServerThatWentAwayIsSaidNotRead)
{
    XcbScreenGrabber grabber(screen->connection, true);
    grabber.grab(QRect(0, 0, 64, 64), {});
    x.stop();
    EXPECT_THROW(Platform::windowList().windows(), PlatformError);
    EXPECT_THROW(Platform::displayList().displays(), PlatformError);
    EXPECT_THROW(grabber.grab(QRect(0, 0, 64, 64), {}), PlatformError);
}

TEST_F(ScreenLayer, CleanDesktopKeepsIncludedWindowsOnTheBackground)
{
    Fixture fixture(x, {window(QStringLiteral("Fixture red"), QStringLiteral("normal"), red, QRect(100, 80, 400, 300)),
                        window(QStringLiteral("Fixture desktop"), QStringLiteral("desktop"), green, QRect(600, 100, 200, 200)),
                        window(QStringLiteral("Fixture top"), QStringLiteral("dock"), blue, QRect(0, 0, 1280, 24)),
                        window(QStringLiteral("Fixture dock"), QStringLiteral("dock"), blue, QRect(0, 680, 1280, 40))});
    ASSERT_TRUE(fixture.ready());
    const ScreenDisplay display = Platform::displayList().displays().first();
    const QList<ScreenWindow> windows = Platform::windowList().windows();

    CaptureSettings settings;
    settings.cleanDesktop = true;
    settings.captureBackground = QStringLiteral("Mint");
    for (bool menuBar : {true, false}) {
        settings.showMenuBar = menuBar;
        CaptureConfiguration configuration;
        CaptureAppearance::configure(configuration, settings);
        const QImage still = test::awaitTask(
            CaptureStill::capture(CaptureAppearance::filter(windows, display, false, nullptr, settings), configuration));
        ASSERT_EQ(still.size(), QSize(1280, 720));
        const QRgb mint = configuration.backgroundColor->rgb();
        EXPECT_EQ(still.pixelColor(300, 200), red);
        EXPECT_EQ(still.pixel(700, 200), mint);   // the desktop window is left out
        EXPECT_EQ(still.pixel(640, 700), mint);   // so is the dock
        EXPECT_EQ(still.pixel(50, 500), mint);    // bare root window
        EXPECT_EQ(still.pixel(640, 10), menuBar ? blue.rgb() : mint);
    }

    // Without the clean desktop the grab is plain.
    const QImage plain = test::awaitTask(CaptureStill::capture(CaptureAppearance::filter(windows, display, false, nullptr, {}), {}));
    EXPECT_EQ(plain.pixelColor(640, 700), blue);
}

// Each picture keeps a background window of its own (the stills' beside a recording's), which holds the root
// as it was at that picture's last read: neither picture shows the other's.
TEST_F(ScreenLayer, PicturesSideBySideShowTheRootAsItIsNow)
{
    Fixture fixture(x, {window(QStringLiteral("Fixture red"), QStringLiteral("normal"), red, QRect(100, 80, 400, 300))});
    ASSERT_TRUE(fixture.ready());
    const QList<ScreenWindow> windows = Platform::windowList().windows();
    const ScreenWindow* left = find(windows, QStringLiteral("Fixture red"));
    ASSERT_TRUE(left);
    ScreenComposition composition;
    composition.leftOut = {left->id};
    XcbScreenGrabber stills(std::make_shared<XcbConnection>(x.display()));
    XcbScreenGrabber recording(std::make_shared<XcbConnection>(x.display()));
    ASSERT_TRUE(stills.composes() && recording.composes());
    const QRect screen(0, 0, 1280, 720);
    stills.grab(screen, composition);
    recording.grab(screen, composition);

    x.paintRoot(green);
    for (XcbScreenGrabber* grabber : {&stills, &recording}) {
        const QImage image = grabber->grab(screen, composition);
        EXPECT_EQ(image.pixelColor(300, 200), green) << "where the window is left out";
        EXPECT_EQ(image.pixelColor(900, 500), green) << "the bare root";
    }
}

// A read knows when the server read the pixels: a server held up by another client reads them late, and the
// frame shows that moment, not the asking. So does a picture built from the windows, whose time is when the
// server began to build it.
TEST_F(ScreenLayer, ReadsKnowWhenTheServerReadThePixels)
{
    using Clock = XcbServerClock::Clock;
    XcbScreenPicture picture(std::make_shared<XcbConnection>(x.display()), true, XcbScreenPicture::Redirection::atOnce);
    ASSERT_TRUE(picture.composes());
    ScreenComposition bare;
    bare.only = QSet<quint32>{};
    const QRect rect(0, 0, 64, 64);
    struct Case {
        const char* name;
        std::function<void()> read;
    };
    const Case cases[] = {
        {"as the screen shows", [&] { picture.reader().readRoot(rect); }},
        {"built", [&] { picture.read(rect, bare); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Clock::time_point before = Clock::now();
        c.read();
        ASSERT_TRUE(picture.reader().readAt()) << "the server's clock was not read";
        EXPECT_GE(*picture.reader().readAt(), before);
        EXPECT_LE(*picture.reader().readAt(), Clock::now());

        XcbConnection holder(x.display());
        xcb_grab_server(holder.get());
        xcb_flush(holder.get());
        std::free(xcb_get_input_focus_reply(holder.get(), xcb_get_input_focus(holder.get()), nullptr));
        const Clock::time_point asked = Clock::now();
        std::thread read(c.read);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const Clock::time_point released = Clock::now();
        xcb_ungrab_server(holder.get());
        xcb_flush(holder.get());
        read.join();
        ASSERT_TRUE(picture.reader().readAt());
        // The server's clock ticks in whole (coarse) milliseconds.
        EXPECT_GE(*picture.reader().readAt(), released - std::chrono::milliseconds(5))
            << std::chrono::duration_cast<std::chrono::milliseconds>(*picture.reader().readAt() - asked).count()
            << " ms after the asking";
    }
}

// The main thread asks whether the grabber composes while a grab, seconds long on a large screen, runs on
// another: the answer is known since the set-up and does not wait for that grab.
TEST_F(ScreenLayer, ComposesAnswersWhileAGrabIsHeldUp)
{
    XcbScreenGrabber grabber(std::make_shared<XcbConnection>(x.display()));
    ASSERT_TRUE(grabber.composes());

    XcbConnection holder(x.display());
    xcb_grab_server(holder.get());
    xcb_flush(holder.get());
    std::free(xcb_get_input_focus_reply(holder.get(), xcb_get_input_focus(holder.get()), nullptr));
    std::atomic<bool> grabbed = false;
    std::atomic<bool> released = false;
    std::thread grab([&] {
        grabber.grab(QRect(0, 0, 64, 64), {});
        grabbed = true;
    });
    // Lets the grab get in; should it not have, the test only proves less.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::promise<void> answered;
    // Turns a hang into a failure.
    std::thread watchdog([&, done = answered.get_future()] {
        if (done.wait_for(std::chrono::seconds(20)) == std::future_status::ready) return;
        released = true;
        xcb_ungrab_server(holder.get());
        xcb_flush(holder.get());
    });
    EXPECT_TRUE(grabber.composes());
    EXPECT_FALSE(released) << "composes() waited for the grab";
    EXPECT_FALSE(grabbed);
    answered.set_value();
    watchdog.join();
    xcb_ungrab_server(holder.get());
    xcb_flush(holder.get());
    grab.join();
    EXPECT_TRUE(grabbed);
}

TEST_F(ScreenLayer, DrawsThePointerOnlyWhenAsked)
{
    Fixture fixture(x, {window(QStringLiteral("Fixture red"), QStringLiteral("normal"), red, QRect(0, 0, 1280, 720))});
    ASSERT_TRUE(fixture.ready());
    ASSERT_TRUE(x.run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("640"), QStringLiteral("360")}));

    const auto pointer = Platform::screenCursor().current();
    ASSERT_TRUE(pointer.has_value());
    EXPECT_EQ(pointer->position, QPoint(640, 360));

    const ScreenDisplay display = Platform::displayList().displays().first();
    const CaptureFilter filter = CaptureAppearance::filter(Platform::windowList().windows(), display, false, nullptr, {});
    const auto changedAround = [](const QImage& still) {
        int changed = 0;
        for (int y = 340; y < 380; ++y) {
            for (int x = 620; x < 660; ++x) changed += still.pixelColor(x, y) != red;
        }
        return changed;
    };
    CaptureConfiguration configuration;
    EXPECT_EQ(changedAround(test::awaitTask(CaptureStill::capture(filter, configuration))), 0);
    configuration.showsCursor = true;
    EXPECT_GT(changedAround(test::awaitTask(CaptureStill::capture(filter, configuration))), 10);
}

TEST_F(ScreenLayer, StreamsFramesOfTheRectangle)
{
    auto stream = Platform::screenGrabber().stream(QRect(0, 0, 320, 200), 30, false);
    std::atomic<int> frames = 0;
    std::atomic<bool> wrongSize = false;
    stream->start([&](const QImage& frame, std::chrono::nanoseconds) {
        wrongSize = wrongSize || frame.size() != QSize(320, 200);
        ++frames;
    },
                  [](const QString&) {});
    // Several frames, however busy the machine; a fixed wait would count its load instead.
    EXPECT_TRUE(vesk::test::waitUntil([&] { return frames >= 5; }));
    stream->stop();
    const int seen = frames;
    EXPECT_FALSE(wrongSize);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(frames, seen);  // nothing after stop
}

// Windows of ours, framed by a window manager or standing alone, and a menu beside them: no picture of a
// recording shows any of them, from the first picture taken after each is mapped, while what lies under them
// shows as it did before.
class OwnWindowsLeftOut : public ScreenLayer, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        ScreenLayer::SetUp();
        if (GetParam()) {
            ASSERT_TRUE(x.startWindowManager()) << "openbox did not start";
        }
    }
};

TEST_P(OwnWindowsLeftOut, FromTheFirstPictureTheyAreMappedIn)
{
    x.paintRoot(green);
    Fixture fixture(x, {window(QStringLiteral("Fixture red"), QStringLiteral("normal"), red, QRect(100, 80, 400, 300))});
    ASSERT_TRUE(fixture.ready());
    const QRect screenRect(0, 0, 1280, 720);

    // "Ours": the windows of this connection.
    XcbConnection ours(x.display());
    xcb_connection_t* c = ours.get();
    const QList<QRect> places{QRect(200, 150, 300, 200), QRect(700, 400, 200, 100)};
    QList<xcb_window_t> windows;
    for (const QRect& place : places) {
        const bool menu = windows.size() == 1;
        const xcb_window_t window = xcb_generate_id(c);
        const uint32_t values[] = {uint32_t(blue.rgb() & 0xffffff), menu ? 1u : 0u};
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window, ours.root(), int16_t(place.x()), int16_t(place.y()),
                          uint16_t(place.width()), uint16_t(place.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        // Placed where asked, as a user's choice (USPosition, USSize), not where a window manager likes.
        uint32_t hints[18] = {1 | 2, uint32_t(place.x()), uint32_t(place.y()), uint32_t(place.width()), uint32_t(place.height())};
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
        windows.append(window);
    }
    xcb_flush(c);

    XcbScreenPicture picture(std::make_shared<XcbConnection>(x.display()), true, XcbScreenPicture::Redirection::whenNeeded);
    ASSERT_TRUE(picture.composes());
    picture.leaveOutOwnWindows(XcbOwnWindows::Ids::of(c));
    const QImage before = picture.read(screenRect, {}).convertToFormat(QImage::Format_RGB32);

    // Pictures taken as fast as they come while ours are mapped and unmapped again and again.
    std::atomic<bool> done = false;
    std::atomic<int> taken = 0;
    std::atomic<int> showing = 0;
    QString first;
    std::thread recording([&] {
        while (!done) {
            const QImage image = picture.read(screenRect, {}).convertToFormat(QImage::Format_RGB32);
            ++taken;
            for (const QRect& place : places) {
                const QRect stood = place.adjusted(-8, -32, 8, 8) & screenRect;
                for (int y = stood.top(); y <= stood.bottom(); y += 3) {
                    for (int x = stood.left(); x <= stood.right(); x += 3) {
                        if (image.pixel(x, y) == before.pixel(x, y)) continue;
                        if (showing++ == 0) first = QStringLiteral("%1,%2 in picture %3").arg(x).arg(y).arg(int(taken));
                    }
                }
            }
        }
    });
    const auto blueShown = [&] { return x.pixelsOf(blue).value_or(0); };
    const int area = places[0].width() * places[0].height() + places[1].width() * places[1].height();
    for (int round = 0; round < 4; ++round) {
        for (const xcb_window_t window : windows) xcb_map_window(c, window);
        xcb_flush(c);
        EXPECT_TRUE(vesk::test::waitUntil([&] { return blueShown() == area; })) << "ours are not on the screen";
        const int seen = taken;
        EXPECT_TRUE(vesk::test::waitUntil([&] { return taken >= seen + 3; }));
        for (const xcb_window_t window : windows) xcb_unmap_window(c, window);
        xcb_flush(c);
        EXPECT_TRUE(vesk::test::waitUntil([&] { return blueShown() == 0; }));
    }
    done = true;
    recording.join();
    EXPECT_EQ(showing, 0) << "first at " << first.toStdString();
    EXPECT_GT(taken, 12);
}

// Ours on the screen before the recording starts (the recording controls come at the press), marked as
// embeddable as Qt marks every window, and ours embedded in another program's window (a status icon in a tray):
// the first is left out of the first picture, framed or not, while the tray stays in it.
TEST_P(OwnWindowsLeftOut, AlreadyShowingFromTheFirstPicture)
{
    x.paintRoot(green);
    const QRect screenRect(0, 0, 1280, 720);
    XcbConnection ours(x.display());
    XcbConnection other(x.display());
    const auto make = [](XcbConnection& connection, QRect place, QColor colour, bool overrideRedirect, bool map) {
        xcb_connection_t* c = connection.get();
        const xcb_window_t window = xcb_generate_id(c);
        const uint32_t values[] = {uint32_t(colour.rgb() & 0xffffff), overrideRedirect ? 1u : 0u};
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window, connection.root(), int16_t(place.x()), int16_t(place.y()),
                          uint16_t(place.width()), uint16_t(place.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        uint32_t hints[18] = {1 | 2, uint32_t(place.x()), uint32_t(place.y()), uint32_t(place.width()), uint32_t(place.height())};
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
        const uint32_t embeddable[] = {0, 1};
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, connection.atom("_XEMBED_INFO"),
                            connection.atom("_XEMBED_INFO"), 32, 2, embeddable);
        if (map) xcb_map_window(c, window);
        // Made before another connection names it.
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        return window;
    };
    const QRect place(200, 150, 300, 200);
    make(ours, place, blue, false, true);
    const QRect trayPlace(700, 400, 200, 100);
    const xcb_window_t tray = make(other, trayPlace, red, true, true);
    const QRect icon(20, 20, 40, 40);
    // Embedded as a tray embeds: taken in, then shown.
    const xcb_window_t iconWindow = make(ours, QRect(0, 0, icon.width(), icon.height()), blue, true, false);
    xcb_reparent_window(other.get(), iconWindow, tray, int16_t(icon.x()), int16_t(icon.y()));
    xcb_map_window(other.get(), iconWindow);
    xcb_flush(other.get());
    const auto blueShown = [&] { return x.pixelsOf(blue).value_or(0); };
    ASSERT_TRUE(vesk::test::waitUntil([&] {
        return blueShown() == place.width() * place.height() + icon.width() * icon.height() && x.pixelsOf(red).value_or(0) > 0;
    })) << "ours are not on the screen";

    XcbScreenPicture picture(std::make_shared<XcbConnection>(x.display()), true, XcbScreenPicture::Redirection::whenNeeded);
    ASSERT_TRUE(picture.composes());
    picture.leaveOutOwnWindows(XcbOwnWindows::Ids::of(ours.get()));
    const QImage image = picture.read(screenRect, {}).convertToFormat(QImage::Format_RGB32);
    int shown = 0;
    const QRect stood = place.adjusted(-8, -32, 8, 8);
    for (int y = stood.top(); y <= stood.bottom(); y += 3) {
        for (int x = stood.left(); x <= stood.right(); x += 3) shown += image.pixel(x, y) == green.rgb() ? 0 : 1;
    }
    EXPECT_EQ(shown, 0) << "ours shows";
    EXPECT_EQ(image.pixelColor(trayPlace.topLeft() + QPoint(5, 5)), red) << "the tray is left out";
}

INSTANTIATE_TEST_SUITE_P(WindowManager, OwnWindowsLeftOut, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Openbox" : "None"; });

namespace {

// A screen tall enough that a picture of it is read in several bands.
class LargeScreen : public test::XvfbScreenTest {
protected:
    LargeScreen() : XvfbScreenTest(QStringLiteral("3000x1700x24")) {}
};

} // namespace

// Each band lands where it belongs, with and without shared memory, plain or built from the windows, for a
// rectangle that starts anywhere: the windows' edges stay on their rows across the bands' seams.
TEST_F(LargeScreen, BandsOfAPictureMeetWhereTheyBelong)
{
    const int seam = XcbImageReader::bandRows(3000);
    ASSERT_LT(2 * seam, 1700) << "the screen is read in one band";
    x.paintRoot(blue);
    const QRect under(100, seam - 50, 400, 100);
    const QRect cover(300, seam - 10, 500, seam + 20);
    Fixture fixture(x, {window(QStringLiteral("Fixture under"), QStringLiteral("normal"), red, under),
                        window(QStringLiteral("Fixture cover"), QStringLiteral("normal"), green, cover)});
    ASSERT_TRUE(fixture.ready());
    const ScreenWindow* covering = nullptr;
    const QList<ScreenWindow> windows = Platform::windowList().windows();
    for (const ScreenWindow& shown : windows) {
        if (shown.title == QStringLiteral("Fixture cover")) covering = &shown;
    }
    ASSERT_TRUE(covering);
    ScreenComposition withoutCover;
    withoutCover.leftOut = {covering->id};

    struct Case {
        const char* name;
        bool shm;
        QRect rect;
        bool composed;
    };
    const QRect whole(0, 0, 3000, 1700);
    const QRect part(50, seam - 70, 900, 2 * seam);
    const Case cases[] = {
        {"whole, shared memory", true, whole, false},    {"whole, plain", false, whole, false},
        {"part, shared memory", true, part, false},      {"part, plain", false, part, false},
        {"whole, built", true, whole, true},             {"part, built", true, part, true},
        {"part, built, plain", false, part, true},
    };
    for (const Case& c : cases) {
        XcbScreenGrabber grabber(std::make_shared<XcbConnection>(x.display()), c.shm);
        const QImage image = grabber.grab(c.rect, c.composed ? withoutCover : ScreenComposition());
        ASSERT_EQ(image.size(), c.rect.size()) << c.name;
        const auto at = [&](int rootX, int rootY) { return image.pixelColor(rootX - c.rect.x(), rootY - c.rect.y()); };
        // The window below: its top and bottom rows on either side of the first seam.
        EXPECT_EQ(at(200, under.top() - 1), blue) << c.name;
        EXPECT_EQ(at(200, under.top()), red) << c.name;
        EXPECT_EQ(at(200, seam - 1), red) << c.name;
        EXPECT_EQ(at(200, seam), red) << c.name;
        EXPECT_EQ(at(200, under.bottom()), red) << c.name;
        EXPECT_EQ(at(200, under.bottom() + 1), blue) << c.name;
        // The cover, or what lies under it when it is left out, across both seams.
        const QColor overUnder = c.composed ? red : green;
        const QColor overRoot = c.composed ? blue : green;
        EXPECT_EQ(at(400, cover.top() - 1), red) << c.name;
        EXPECT_EQ(at(400, cover.top()), overUnder) << c.name;
        EXPECT_EQ(at(400, seam), overUnder) << c.name;
        EXPECT_EQ(at(400, under.bottom() + 1), overRoot) << c.name;
        EXPECT_EQ(at(600, 2 * seam - 1), overRoot) << c.name;
        EXPECT_EQ(at(600, 2 * seam), overRoot) << c.name;
        EXPECT_EQ(at(600, cover.bottom() + 1), blue) << c.name;
    }
}

// A picture built from many large windows takes the server long enough that it answers other programs between
// the pieces; one of them numbers each change of a window it keeps drawing, and notes the server's time after
// each. A picture that shows change k was built before change k + 1, so its time is no later than that one's
// (within the server clock's coarse millisecond).
TEST_F(LargeScreen, ABuiltPictureIsNotTimedAfterTheChangesItMisses)
{
    using Clock = XcbServerClock::Clock;
    XcbConnection drawer(x.display());
    xcb_connection_t* c = drawer.get();
    const QRect screen(0, 0, 3000, 1700);
    const QRect flag(1400, 750, 200, 200);
    const auto open = [&](const QRect& box, uint32_t background) {
        const xcb_window_t window = xcb_generate_id(c);
        const uint32_t values[] = {background, 1};
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window, drawer.root(), int16_t(box.x()), int16_t(box.y()), uint16_t(box.width()),
                          uint16_t(box.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        xcb_map_window(c, window);
        return window;
    };
    std::vector<xcb_window_t> covers;
    for (uint32_t i = 0; i < 16; ++i) covers.push_back(open(screen, 0x080808 * (i + 1)));
    const xcb_window_t numbered = open(flag, 0);
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, numbered, 0, nullptr);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));

    XcbScreenPicture picture(std::make_shared<XcbConnection>(x.display()), true, XcbScreenPicture::Redirection::atOnce);
    ASSERT_TRUE(picture.composes());
    ScreenComposition composition;
    composition.leftOut = {covers.front()};
    picture.read(screen, composition);

    // The server's time after each change, by its number.
    std::mutex lock;
    std::vector<Clock::time_point> changed;
    std::atomic<bool> drawing = true;
    std::thread changes([&] {
        XcbServerClock clock(drawer);
        for (uint32_t k = 0; drawing; ++k) {
            const xcb_rectangle_t all{0, 0, uint16_t(flag.width()), uint16_t(flag.height())};
            xcb_change_gc(c, gc, XCB_GC_FOREGROUND, &k);
            xcb_poly_fill_rectangle(c, numbered, gc, 1, &all);
            const std::optional<XcbServerClock::Question> question = clock.ask();
            const std::optional<Clock::time_point> at = question ? clock.answer(*question) : std::nullopt;
            if (!at) return;
            const std::lock_guard guard(lock);
            changed.push_back(*at);
        }
    });
    const auto stop = qScopeGuard([&] {
        drawing = false;
        changes.join();
    });
    struct Read {
        uint32_t shown;
        Clock::time_point at;
    };
    std::vector<Read> reads;
    for (int i = 0; i < 30; ++i) {
        const QImage image = picture.read(screen, composition);
        ASSERT_TRUE(picture.reader().readAt());
        reads.push_back({image.pixel(flag.center()) & 0xffffffu, *picture.reader().readAt()});
    }
    // Every change a picture shows has a next one.
    const auto following = [&](uint32_t shown) {
        const std::lock_guard guard(lock);
        return shown + 1 < changed.size() ? std::optional(changed[shown + 1]) : std::nullopt;
    };
    ASSERT_TRUE(vesk::test::waitUntil([&] { return following(reads.back().shown).has_value(); }))
        << "the window was not drawn, or the server's clock was not read";
    for (const Read& read : reads) {
        ASSERT_TRUE(following(read.shown)) << "a picture shows " << read.shown << ", which was never drawn";
        const Clock::time_point next = *following(read.shown);
        EXPECT_LE(read.at, next + std::chrono::milliseconds(5))
            << "a picture of change " << read.shown << " is timed "
            << std::chrono::duration_cast<std::chrono::milliseconds>(read.at - next).count() << " ms after the next change";
    }
}
