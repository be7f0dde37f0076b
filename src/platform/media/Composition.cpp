/*
 * Builds the track layout of a composition and maps its times back to the source file. empty()
 * copies the asset and lists its tracks without segments; whole() starts from that and gives each
 * track its full range. sourceTime() reads the segments whoever filled them.
 */
#include "platform/media/Composition.h"

namespace vesk::media {

Composition Composition::empty(const Asset& asset)
{
    Composition composition;
    composition.asset_ = asset;
    if (const auto video = asset.videoTrack()) composition.tracks_.push_back({Asset::Kind::Video, video->stream, {}});
    for (const Asset::Track& audio : asset.audioTracks()) composition.tracks_.push_back({Asset::Kind::Audio, audio.stream, {}});
    return composition;
}

Composition Composition::whole(const Asset& asset)
{
    Composition composition = empty(asset);
    composition.whole_ = true;
    composition.duration_ = asset.duration().isNumeric() ? asset.duration() : Time::zero();
    for (Track& track : composition.tracks_) {
        for (const Asset::Track& source : asset.tracks()) {
            // Placed at its own start, so a track that begins late in the file keeps its delay. A
            // track without a valid range keeps no segments.
            if (source.stream == track.stream && source.range.isValid()) track.segments.push_back({source.range, source.range.start});
        }
    }
    return composition;
}

QTransform Composition::transform() const
{
    const auto video = asset_.videoTrack();
    return video ? video->transform : QTransform();
}

std::optional<Time> Composition::sourceTime(const Time& time) const
{
    for (const Track& track : tracks_) {
        if (track.kind != Asset::Kind::Video) continue;
        std::optional<Time> shown;
        for (const Segment& segment : track.segments) {
            // Stopping here relies on segments being in increasing order of `at`.
            if (time < segment.at) break;
            const Time offset = time - segment.at;
            // With source 10 s to 14 s placed at 2 s, time 5 s gives 13 s; time 7 s lies past it
            // and holds 13.999999 s.
            if (offset < segment.source.duration) return segment.source.start + offset;
            // Held until the next segment: the last picture of this one starts before its end.
            shown = segment.source.end() - Time(1, 1000000);
        }
        return shown;
    }
    return std::nullopt;
}

} // namespace vesk::media
