#include "platform/screen/XcbScreenGrabber.h"

#include "platform/PlatformError.h"
#include "platform/screen/XcbConnection.h"
#include "platform/screen/XcbFrameStream.h"
#include "platform/screen/XcbScreenPicture.h"
#include "platform/screen/XcbWindowGeometry.h"

#include <QThread>

namespace vesk {

XcbScreenGrabber::XcbScreenGrabber(std::shared_ptr<XcbConnection> connection, bool useShm)
    : connection_(std::move(connection))
    , useShm_(useShm)
{
}

XcbScreenGrabber::~XcbScreenGrabber() = default;

XcbScreenPicture& XcbScreenGrabber::picture()
{
    if (ready_.load(std::memory_order_acquire)) return *picture_;
    QMutexLocker guard(&setUpLock_);
    if (!picture_) {
        // Not the shared one: a request on a connection is answered after every one sent on it before, and a
        // window list or an atom asked on the main thread would wait for the whole screen to be read.
        if (!connection_) connection_ = std::make_shared<XcbConnection>();
        picture_ = std::make_unique<XcbScreenPicture>(connection_, useShm_, XcbScreenPicture::Redirection::atOnce);
        // Redirected at once: a later refusal cannot change the answer.
        composes_.store(picture_->composes(), std::memory_order_relaxed);
        ready_.store(true, std::memory_order_release);
    }
    return *picture_;
}

bool XcbScreenGrabber::composes()
{
    // Asked on the main thread while a grab of seconds may hold lock_: only the set-up is worth waiting for.
    if (!ready_.load(std::memory_order_acquire)) picture();
    return composes_.load(std::memory_order_relaxed);
}

QImage XcbScreenGrabber::grab(const QRect& nativeRect, const ScreenComposition& composition)
{
    QMutexLocker guard(&lock_);
    return picture().read(nativeRect, composition);
}

QImage XcbScreenGrabber::grabWindow(quint32 window)
{
    QMutexLocker guard(&lock_);
    XcbScreenPicture& pictured = picture();
    XcbConnection& x = *connection_;
    const auto closed = [] { return PlatformError(QStringLiteral("The window closed before it could be captured.")); };
    auto geometry = XcbWindowGeometry::of(x, window);
    if (!geometry) throw closed();

    if (auto own = pictured.window(window, *geometry)) return *std::move(own);
    // Without Composite, covered parts of a window have no pixels: bring it up and let it repaint.
    const xcb_window_t topLevel = XcbWindowGeometry::topLevelOf(x, window);
    const uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(x.get(), topLevel, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    XcbReply<xcb_get_input_focus_reply_t> sync(xcb_get_input_focus_reply(x.get(), xcb_get_input_focus(x.get()), nullptr));
    QThread::msleep(raiseSettle.count());
    geometry = XcbWindowGeometry::of(x, window);
    if (!geometry) throw closed();
    return pictured.reader().readRoot(geometry->clientRect);
}

std::unique_ptr<FrameStream> XcbScreenGrabber::stream(const QRect& nativeRect, double framesPerSecond, bool cursor)
{
    std::shared_ptr<XcbConnection> connection;
    {
        // A grab on another thread may be making the connection.
        QMutexLocker guard(&setUpLock_);
        connection = connection_;
    }
    return std::make_unique<XcbFrameStream>(connection ? std::move(connection) : XcbConnection::shared(), nativeRect,
                                            framesPerSecond, useShm_, cursor);
}

} // namespace vesk
