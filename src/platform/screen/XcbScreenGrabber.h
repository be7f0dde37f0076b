#pragma once

#include "platform/screen/ScreenGrabber.h"

#include <QMutex>

#include <atomic>
#include <chrono>
#include <memory>

namespace vesk {

class XcbConnection;
class XcbScreenPicture;

// Root and window grabs built from the windows' own pictures where the server has Composite, read through
// MIT-SHM where it offers it, plain GetImage otherwise. Without a connection given, the grabs make one of
// their own to DISPLAY at the first use.
class XcbScreenGrabber : public ScreenGrabber {
public:
    explicit XcbScreenGrabber(std::shared_ptr<XcbConnection> connection = {}, bool useShm = true);
    ~XcbScreenGrabber() override;

    bool composes() override;
    QImage grab(const QRect& nativeRect, const ScreenComposition& composition) override;
    QImage grabWindow(quint32 window) override;
    std::unique_ptr<FrameStream> stream(const QRect& nativeRect, double framesPerSecond, bool cursor) override;

    // How long an uncomposited window may take to repaint after being raised.
    static constexpr std::chrono::milliseconds raiseSettle{150};

private:
    XcbScreenPicture& picture();

    std::shared_ptr<XcbConnection> connection_;
    bool useShm_;
    QMutex lock_;          // one grab at a time
    QMutex setUpLock_;     // the connection and the picture, made once
    std::unique_ptr<XcbScreenPicture> picture_;
    std::atomic<bool> ready_ = false;  // picture_ made: composes_ is its final answer
    std::atomic<bool> composes_ = false;
};

} // namespace vesk
