/*
 * Validates the edits, returns the asset whole for a single full-length clip, and otherwise cuts
 * each track separately, walking the clips in list order. A cursor per track advances by the
 * requested length of each clip, even where the track has less to give, so later clips stay in
 * step across tracks.
 */
#include "recording/edit/RecordingEditComposition.h"

#include "library/VeskError.h"

namespace vesk {

using media::Time;
using media::TimeRange;

namespace {

// Clip times become media times on this clipTimescale.
constexpr qint32 clipTimescale = 60000;
// A video track may end this much before a clip's end.
constexpr double clipFrameTolerance = 0.0001;

} // namespace

media::Composition RecordingEditComposition::make(const media::Asset& asset, const RecordingEdits& edits,
                                                  const std::function<void()>& checkCancelled)
{
    const auto cancelPoint = [&] {
        if (checkCancelled) checkCancelled();
    };
    // A file whose duration cannot be read is not the recording the edits were made for.
    edits.validate(asset.duration().seconds());
    cancelPoint();
    const QList<RecordingEditSegment>& clips = edits.segments;
    // The comparison is exact: a clip that is even slightly shorter than the recording goes
    // through the cutting below.
    if (clips.size() == 1 && clips.front().start == 0 && clips.front().end == edits.sourceDuration()) {
        return media::Composition::whole(asset);
    }
    // Asked only once there is something to cut; a recording kept whole has already been returned,
    // with or without video.
    if (!asset.videoTrack()) throw VeskError(QStringLiteral("This file has no video track."));

    media::Composition composition = media::Composition::empty(asset);
    Time length = Time::zero();
    for (media::Composition::Track& track : composition.tracks()) {
        TimeRange range;
        for (const media::Asset::Track& source : asset.tracks()) {
            if (source.stream == track.stream) range = source.range;
        }
        const bool video = track.kind == media::Asset::Kind::Video;
        Time cursor = Time::zero();
        for (const RecordingEditSegment& clip : clips) {
            cancelPoint();
            const TimeRange requested = TimeRange::fromStartEnd(Time::fromSeconds(clip.start, clipTimescale),
                                                                Time::fromSeconds(clip.end, clipTimescale));
            const TimeRange available = requested.intersection(range);
            // Video has to cover the clip to within 0.0001 seconds. Other tracks may fall short or
            // miss the clip entirely, and then simply leave a gap.
            if (video && (!available.isValid()
                          || available.duration.seconds() < requested.duration.seconds() - clipFrameTolerance)) {
                throw VeskError(QStringLiteral("A selected clip extends beyond the available video frames."));
            }
            if (available.isValid() && !available.isEmpty()) {
                // The offset keeps sound that begins late in its place: for a clip from 0.2 to 2
                // seconds on a track starting at 0.5, the segment goes 0.3 seconds after the
                // cursor.
                track.segments.push_back({available, cursor + (available.start - requested.start)});
            }
            cursor += requested.duration;
        }
        length = max(length, cursor);
    }
    composition.setDuration(length);
    cancelPoint();
    return composition;
}

} // namespace vesk
