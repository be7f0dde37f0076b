// The pointer of recorded cursors on a private Xvfb: positions, raw button presses and window frames, driven by
// xdotool and by windows made here.
#include "platform/input/X11PointerInput.h"
#include "platform/screen/XcbConnection.h"
#include "platform/screen/XcbWindowList.h"
#include "recording/capture/RecordingPointerCapture.h"
#include "support/Eventually.h"
#include "support/XvfbSession.h"

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include <unistd.h>

using namespace vesk;
using vesk::test::eventually;
using vesk::test::XvfbSession;

namespace {

class PointerOnX11 : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(x.isRunning()) << "Xvfb did not start";
        connection = std::make_shared<XcbConnection>(x.display());
        input = std::make_unique<X11PointerInput>(connection);
    }

    void xdotool(const QStringList& arguments) { ASSERT_TRUE(x.run(QStringLiteral("xdotool"), arguments)); }

    // A bare window at a place of our choosing, owned (as far as it says) by pid; without one it says nothing,
    // as Tk's windows do.
    xcb_window_t showWindow(QRect box, std::optional<quint32> pid)
    {
        xcb_connection_t* c = connection->get();
        const xcb_window_t window = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window, connection->root(), box.x(), box.y(), box.width(), box.height(),
                          0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        if (pid) {
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, connection->atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32,
                                1, &*pid);
        }
        xcb_map_window(c, window);
        sync();
        return window;
    }

    // A round trip: every request before it has been handled.
    void sync() { free(xcb_get_input_focus_reply(connection->get(), xcb_get_input_focus(connection->get()), nullptr)); }

    XvfbSession x{QStringLiteral("1280x720x24")};
    std::shared_ptr<XcbConnection> connection;
    std::unique_ptr<X11PointerInput> input;
};

} // namespace

TEST_F(PointerOnX11, ReadsThePointerAndEachPressOnceWithTheUsersButtonMapping)
{
    xdotool({QStringLiteral("mousemove"), QStringLiteral("300"), QStringLiteral("200")});
    EXPECT_TRUE(eventually([&] { return input->position() == QPointF(300, 200); }));

    QList<PointerPress> presses;
    const double before = input->now();
    auto watch = input->watchPresses([&](const PointerPress& press) { presses.append(press); });
    for (const char* button : {"1", "3", "4", "2"}) xdotool({QStringLiteral("click"), QString::fromLatin1(button)});
    ASSERT_TRUE(eventually([&] { return presses.size() >= 3; }));
    QList<int> buttons;
    for (const auto& press : presses) {
        buttons.append(press.button);
        EXPECT_EQ(press.position, QPointF(300, 200));
        EXPECT_GE(press.time, before);
        EXPECT_LE(press.time, input->now());
    }
    EXPECT_EQ(buttons, (QList<int>{0, 1, 2})); // the wheel's step is no press

    // Left-handed: the first physical button is the secondary one. The new map must keep the map's length.
    xcb_connection_t* c = connection->get();
    const std::unique_ptr<xcb_get_pointer_mapping_reply_t, decltype(&free)> current(
        xcb_get_pointer_mapping_reply(c, xcb_get_pointer_mapping(c), nullptr), &free);
    ASSERT_TRUE(current);
    std::vector<uint8_t> leftHanded(xcb_get_pointer_mapping_map(current.get()),
                                    xcb_get_pointer_mapping_map(current.get()) + xcb_get_pointer_mapping_map_length(current.get()));
    ASSERT_GE(leftHanded.size(), 3u);
    std::swap(leftHanded[0], leftHanded[2]);
    const std::unique_ptr<xcb_set_pointer_mapping_reply_t, decltype(&free)> changed(
        xcb_set_pointer_mapping_reply(c, xcb_set_pointer_mapping(c, uint8_t(leftHanded.size()), leftHanded.data()), nullptr), &free);
    ASSERT_TRUE(changed && changed->status == XCB_MAPPING_STATUS_SUCCESS);
    presses.clear();
    xdotool({QStringLiteral("click"), QStringLiteral("1")});
    ASSERT_TRUE(eventually([&] { return !presses.isEmpty(); }));
    EXPECT_EQ(presses.first().button, 1);

    // Released, the watch reports nothing more.
    watch.reset();
    presses.clear();
    xdotool({QStringLiteral("click"), QStringLiteral("1")});
    QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
    EXPECT_TRUE(presses.isEmpty());
}

TEST_F(PointerOnX11, FollowsAWindowOfItsOwnerUntilItCloses)
{
    const xcb_window_t window = showWindow(QRect(50, 60, 200, 100), 4242);
    EXPECT_EQ(input->windowFrame(window, 4242), QRectF(50, 60, 200, 100));
    EXPECT_EQ(input->windowFrame(window, -1), QRectF(50, 60, 200, 100));
    EXPECT_EQ(input->windowFrame(window, 4243), std::nullopt);

    const uint32_t moved[] = {300, 10};
    xcb_configure_window(connection->get(), window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, moved);
    sync();
    EXPECT_EQ(input->windowFrame(window, 4242), QRectF(300, 10, 200, 100));
    xcb_destroy_window(connection->get(), window);
    sync();
    EXPECT_EQ(input->windowFrame(window, 4242), std::nullopt);
}

// The window list names a window's owner through the X server when the window does not say: the frame is found
// for that owner too.
TEST_F(PointerOnX11, FollowsAWindowThatDoesNotNameItsOwner)
{
    const xcb_window_t window = showWindow(QRect(40, 30, 160, 90), std::nullopt);
    const QList<ScreenWindow> listed = XcbWindowList(connection).windows();
    const auto found = std::find_if(listed.begin(), listed.end(), [&](const ScreenWindow& w) { return w.id == window; });
    ASSERT_NE(found, listed.end());
    ASSERT_EQ(found->pid, qint64(::getpid()));
    EXPECT_EQ(input->windowFrame(window, *found->pid), QRectF(40, 30, 160, 90));
    EXPECT_EQ(input->windowFrame(window, *found->pid + 1), std::nullopt);
}

TEST_F(PointerOnX11, ACaptureMapsRealMovesAndClicksIntoItsFrame)
{
    // A 400 x 200 area recorded into an 800 x 400 frame.
    RecordingPointerCapture capture(RecordingPointerTarget::area(QRectF(100, 100, 400, 200)), QSizeF(800, 400), true,
                                    input.get());
    xdotool({QStringLiteral("mousemove"), QStringLiteral("50"), QStringLiteral("50")});
    capture.start();
    xdotool({QStringLiteral("mousemove"), QStringLiteral("300"), QStringLiteral("150")});
    xdotool({QStringLiteral("click"), QStringLiteral("1")});
    ASSERT_TRUE(eventually([&] { return !capture.clicks().isEmpty() && capture.samples().last().visible; }));
    capture.stop();
    EXPECT_EQ(capture.scale(), 2);
    EXPECT_FALSE(capture.samples().first().visible); // it started outside the area
    EXPECT_EQ(capture.samples().last().x, 0.5);
    EXPECT_EQ(capture.samples().last().y, 0.25);
    EXPECT_EQ(capture.clicks().first().x, 0.5);
    EXPECT_EQ(capture.clicks().first().y, 0.25);
    EXPECT_EQ(capture.clicks().first().button, 0);
}
