#pragma once

#include "platform/media/TimeRange.h"

#include <QSize>
#include <QString>
#include <QTransform>

#include <functional>
#include <optional>
#include <vector>

struct AVFormatContext;

namespace vesk::media {

// What a video file holds, read once from its container: its tracks with their time ranges and the one
// duration that every comparison against stored durations uses.
class Asset {
public:
    enum class Kind { Video, Audio };

    struct Track {
        int stream = -1;
        Kind kind = Kind::Video;
        // Presentation range on the file's timeline, edit lists applied.
        TimeRange range;
        // Pixel size of the stored pictures (video only).
        QSize naturalSize;
        // The display matrix: how stored pictures are turned to be shown upright (video only).
        QTransform transform;
        // Frames per second the container states, 0 when it states none (video only).
        double nominalFrameRate = 0;
        // A sound track that holds the file's other sound tracks mixed into one, for players that play only
        // the first (sound only).
        bool mix = false;
    };

    // The name a mixed sound track carries in the file.
    static QString mixName();

    // Reads a local MP4 or QuickTime file; failures to open or read it are thrown as PlatformError.
    static Asset probe(const QString& path);
    // The same, of the file at `path` already open as `input` with its stream facts read, so that a reader of
    // its packets does not open and read it a second time.
    static Asset of(const AVFormatContext* input, const QString& path);

    const QString& path() const { return path_; }
    // The end of the latest track: the container's duration with its edit lists; invalid when no track has
    // a readable range.
    const Time& duration() const { return duration_; }
    const std::vector<Track>& tracks() const { return tracks_; }
    // The first video track, the one every reader uses.
    std::optional<Track> videoTrack() const;
    std::vector<Track> audioTracks() const;
    // The sound tracks one hears: the mix where the file has one, else every sound track.
    std::vector<Track> heardTracks() const;
    // The sound tracks recorded from one source each: every sound track but a mix.
    std::vector<Track> sourceTracks() const;
    // Whether a player that plays only the first sound track misses some of the sound: two or more sound
    // tracks, none of them a mix.
    bool soundNeedsMix() const { return heardTracks().size() >= 2; }
    // Natural size of the first video track turned by its display matrix, both sides positive.
    QSize uprightSize() const;
    // When each picture of the first video track starts, in increasing order, read from the file's packets
    // without decoding them. `checkCancelled` runs before every packet and may throw to stop. Throws
    // PlatformError when the file cannot be read.
    std::vector<Time> pictureTimes(const std::function<void()>& checkCancelled = {}) const;

private:
    QString path_;
    Time duration_;
    std::vector<Track> tracks_;
};

} // namespace vesk::media
