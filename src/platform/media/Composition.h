#pragma once

#include "platform/media/Asset.h"

#include <optional>
#include <vector>

namespace vesk::media {

// Stretches of one file's tracks laid out on a new timeline without copying media: what the preview and
// the exports read instead of the file itself. Every track starts at 0; a track may have gaps (silence,
// or the last picture held).
class Composition {
public:
    struct Segment {
        // The stretch of the source track, on the file's timeline.
        TimeRange source;
        // Where it starts on the composition's timeline.
        Time at;
    };
    struct Track {
        Asset::Kind kind = Asset::Kind::Video;
        // The source track, as in Asset::Track::stream.
        int stream = -1;
        std::vector<Segment> segments;
    };

    Composition() = default;
    // The file as it is: each track's whole range at its own place.
    static Composition whole(const Asset& asset);
    // An empty composition of the asset's tracks (the first video track, then every sound track) to fill.
    static Composition empty(const Asset& asset);

    const Asset& asset() const { return asset_; }
    // True for the file as it is.
    bool isWholeAsset() const { return whole_; }
    std::vector<Track>& tracks() { return tracks_; }
    const std::vector<Track>& tracks() const { return tracks_; }
    // How the pictures are turned upright: the source video track's display matrix.
    QTransform transform() const;

    const Time& duration() const { return duration_; }
    void setDuration(const Time& duration) { duration_ = duration; }

    // The source time of the picture shown at a composition time: inside a video segment its own
    // instant, in a gap or past the end the last picture before it; none before the first picture.
    std::optional<Time> sourceTime(const Time& time) const;

private:
    Asset asset_;
    bool whole_ = false;
    Time duration_ = Time::zero();
    std::vector<Track> tracks_;
};

} // namespace vesk::media
