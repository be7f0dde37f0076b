/*
 * Each request is queued on a one-thread pool with the generation number current when it was
 * submitted, and cancelling only raises that number. The queued work compares the two before it
 * fetches the source and again after drawing, so a cancelled request stays in the queue, takes its
 * turn and reports through finish.
 */
#include "recording/edit/RecordingCanvasCompositor.h"

#include "library/CancellationError.h"
#include "library/VeskError.h"

namespace vesk {

RecordingCanvasCompositor::RecordingCanvasCompositor(std::shared_ptr<const RecordingCanvasInstruction> instruction)
    : instruction_(std::move(instruction))
{
    queue_.setMaxThreadCount(1);
    queue_.setObjectName(QStringLiteral("app.vesk.recording.canvas"));
}

RecordingCanvasCompositor::~RecordingCanvasCompositor()
{
    // Raising the generation first lets queued requests end without drawing. The wait must follow,
    // because their work holds a bare pointer to this object.
    cancelAllPendingRequests();
    waitForDone();
}

QString RecordingCanvasCompositor::failedSentence()
{
    return QStringLiteral("Could not render the recording’s background.");
}

void RecordingCanvasCompositor::startRequest(Request request)
{
    const std::uint64_t submitted = generation_.load();
    queue_.start([this, submitted, request = std::move(request)] {
        if (generation_.load() != submitted) {
            request.finish({}, std::make_exception_ptr(CancellationError()));
            return;
        }
        const QImage source = request.source ? request.source() : QImage();
        if (source.isNull()) {
            request.finish({}, std::make_exception_ptr(VeskError(failedSentence())));
            return;
        }
        QImage frame = instruction_->render(source, request.time);
        // A cancel-all that came while drawing drops the frame.
        if (generation_.load() != submitted) {
            request.finish({}, std::make_exception_ptr(CancellationError()));
            return;
        }
        request.finish(std::move(frame), nullptr);
    });
}

void RecordingCanvasCompositor::cancelAllPendingRequests()
{
    // A request submitted at generation 4 is dropped once this reads 5; one submitted afterwards
    // carries 5 and is drawn.
    ++generation_;
}

void RecordingCanvasCompositor::waitForDone()
{
    queue_.waitForDone();
}

} // namespace vesk
