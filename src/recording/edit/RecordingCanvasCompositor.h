#pragma once

#include "recording/edit/RecordingCanvasInstruction.h"

#include <QImage>
#include <QThreadPool>

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>

namespace vesk {

// Draws the frames of a framed composition one at a time on its own worker thread, for a player that asks
// for frames ahead and drops the ones it no longer wants. Requests submitted before a cancel-all finish as
// cancelled (also one being drawn when it comes); requests submitted after it are drawn normally.
class RecordingCanvasCompositor {
public:
    struct Request {
        // Composition time of the output frame, in seconds.
        double time = 0;
        // Gives the upright source frame on the worker thread; a null picture fails the request.
        std::function<QImage()> source;
        // Called once on the worker thread: the frame, or an error (CancellationError when cancelled, VeskError
        // with failedSentence() when there was no frame to draw).
        std::function<void(QImage frame, std::exception_ptr error)> finish;
    };

    explicit RecordingCanvasCompositor(std::shared_ptr<const RecordingCanvasInstruction> instruction);
    // Waits for the frame being drawn; requests still queued finish as cancelled.
    ~RecordingCanvasCompositor();
    RecordingCanvasCompositor(const RecordingCanvasCompositor&) = delete;
    RecordingCanvasCompositor& operator=(const RecordingCanvasCompositor&) = delete;

    // Queues the request and returns at once.
    void startRequest(Request request);
    void cancelAllPendingRequests();

    const RecordingCanvasInstruction& instruction() const { return *instruction_; }

    static QString failedSentence();

private:
    std::shared_ptr<const RecordingCanvasInstruction> instruction_;
    std::atomic<std::uint64_t> generation_{0};
    QThreadPool queue_;
};

} // namespace vesk
