#include "support/X11ScreenServices.h"

#include "platform/Platform.h"
#include "platform/screen/XcbDisplayList.h"
#include "platform/screen/XcbScreenCursor.h"
#include "platform/screen/XcbScreenGrabber.h"
#include "platform/screen/XcbWindowList.h"

namespace vesk::test {

X11ScreenServices::X11ScreenServices(const QString& display)
    : connection(std::make_shared<XcbConnection>(display))
{
    Platform::setDisplayList(std::make_shared<XcbDisplayList>(connection));
    Platform::setWindowList(std::make_shared<XcbWindowList>(connection));
    // As the app does at start: windows keep their own pictures from now on, so one made covered later is
    // whole in them without waiting for its program to repaint what the cover hid.
    auto grabber = std::make_shared<XcbScreenGrabber>(connection);
    grabber->composes();
    Platform::setScreenGrabber(std::move(grabber));
    Platform::setScreenCursor(std::make_shared<XcbScreenCursor>(connection));
}

X11ScreenServices::~X11ScreenServices()
{
    Platform::setDisplayList(nullptr);
    Platform::setWindowList(nullptr);
    Platform::setScreenGrabber(nullptr);
    Platform::setScreenCursor(nullptr);
}

} // namespace vesk::test
