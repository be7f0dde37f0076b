#pragma once

#include "platform/screen/ScreenGrabber.h"

#include <QMutex>

#include <chrono>
#include <memory>

namespace vesk {

class XcbConnection;
class XcbImageReader;

// Root and window grabs through MIT-SHM where the server offers it, plain GetImage otherwise.
class XcbScreenGrabber : public ScreenGrabber {
public:
    explicit XcbScreenGrabber(std::shared_ptr<XcbConnection> connection = {}, bool useShm = true);
    ~XcbScreenGrabber() override;

    QImage grab(const QRect& nativeRect) override;
    QImage grabWindow(quint32 window) override;
    std::unique_ptr<FrameStream> stream(const QRect& nativeRect, double framesPerSecond, bool cursor) override;

    // How long an uncomposited window may take to repaint after being raised.
    static constexpr std::chrono::milliseconds raiseSettle{150};

private:
    XcbConnection& connection();
    XcbImageReader& reader();

    std::shared_ptr<XcbConnection> connection_;
    bool useShm_;
    QMutex lock_;
    std::unique_ptr<XcbImageReader> reader_;
};

} // namespace vesk
