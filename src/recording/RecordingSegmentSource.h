#pragma once

#include "platform/media/RecordingSoundSources.h"
#include "recording/RecordingPart.h"

#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>

namespace vesk {

// Records one part into its own files. The session compares sources by identity and holds them by
// shared pointer; a source must accept `cancel()` more than once, at overlapping times and after a failed
// `finish()`.
class RecordingSegmentSource {
public:
    virtual ~RecordingSegmentSource() = default;

    // Called by the source when its part fails or has to end on its own; installed by the session while the
    // source is its current one.
    std::function<void()> failureHandler;

    // Before `start()`: the part begins at this steady-clock time, the moment of its request, as far as what came
    // since is still at hand; else when it starts.
    virtual void beginAt(std::chrono::nanoseconds hostTime) { Q_UNUSED(hostTime); }
    // Returns once the part is being recorded: its first picture is on its way to the disk.
    virtual QCoro::Task<> start() = 0;
    // The sound of a part made before the recording's sound sources had opened: what they hear from now on goes
    // into `takeSound`, silence before. False, taking nothing, once the part has been told to end.
    virtual bool hear(std::shared_ptr<media::RecordingSoundSources> sources, std::shared_ptr<media::TakeSound> takeSound)
    {
        Q_UNUSED(sources);
        Q_UNUSED(takeSound);
        return false;
    }
    // The part ends at this steady-clock time: nothing recorded after it is kept, however late `finish()`
    // comes. Called on the main thread at the request, before `finish()`.
    virtual void endAt(std::chrono::nanoseconds hostTime) { Q_UNUSED(hostTime); }
    // Before `finish()`: the part is the last of its take, so what the take's parts share can be completed as
    // soon as this one has ended.
    virtual void endsTake() {}
    // Ends the part and hands it back.
    virtual QCoro::Task<RecordingPart> finish() = 0;
    // Stops the part and deletes its files; never fails.
    virtual QCoro::Task<> cancel() = 0;
};

} // namespace vesk
