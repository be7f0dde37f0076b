#pragma once

#include <QImage>

#include <exception>
#include <functional>

namespace vesk::media {

// Draws the output pictures of a composition away from the caller, one at a time and in the order asked, for
// a player that asks for pictures ahead of the clock and drops the ones it no longer wants.
class VideoCompositor {
public:
    struct Request {
        // Composition time of the output picture, in seconds.
        double time = 0;
        // Gives the upright source picture on the compositor's thread; a null picture fails the request.
        std::function<QImage()> source;
        // Called once, on the compositor's thread: the picture, or why there is none (cancelled or failed).
        std::function<void(QImage frame, std::exception_ptr error)> finish;
    };

    virtual ~VideoCompositor() = default;

    // Queues the request and returns at once.
    virtual void startRequest(Request request) = 0;
    // Every request started before this call finishes as cancelled, also one being drawn; later ones are drawn.
    virtual void cancelAllPendingRequests() = 0;
    // Returns once every request started so far has finished.
    virtual void waitForDone() = 0;
};

} // namespace vesk::media
