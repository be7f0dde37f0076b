#pragma once

#include "platform/media/VideoCompositor.h"
#include "recording/edit/RecordingCanvasInstruction.h"

#include <QImage>
#include <QThreadPool>

#include <atomic>
#include <cstdint>
#include <memory>

namespace vesk {

// Draws the frames of a framed composition (cursor, zoom, framing) one at a time on its own worker thread,
// for the preview player, which asks for frames ahead and drops the ones it no longer wants. Requests
// submitted before a cancel-all finish as cancelled (also one being drawn when it comes); requests submitted
// after it are drawn normally. A request finishes with CancellationError when cancelled, and with VeskError
// carrying failedSentence() when it had no frame to draw.
class RecordingCanvasCompositor : public media::VideoCompositor {
public:
    explicit RecordingCanvasCompositor(std::shared_ptr<const RecordingCanvasInstruction> instruction);
    // Waits for the frame being drawn; requests still queued finish as cancelled.
    ~RecordingCanvasCompositor() override;
    RecordingCanvasCompositor(const RecordingCanvasCompositor&) = delete;
    RecordingCanvasCompositor& operator=(const RecordingCanvasCompositor&) = delete;

    void startRequest(Request request) override;
    void cancelAllPendingRequests() override;
    void waitForDone() override;

    const RecordingCanvasInstruction& instruction() const { return *instruction_; }

    static QString failedSentence();

private:
    std::shared_ptr<const RecordingCanvasInstruction> instruction_;
    std::atomic<std::uint64_t> generation_{0};
    QThreadPool queue_;
};

} // namespace vesk
