#pragma once

#include "platform/media/SoundLimiter.h"

#include <QString>
#include <QtGlobal>

#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace vesk::media {

class VideoWriter;

// The sound of one take, encoded once as it is heard: each source in a track of its own named after it and,
// with two or more sources, their mix (limited, never clipped) in a first track, from the take's first picture
// to its end. Parts hand over what they keep, placed on the take's timeline; what a source hears while the take
// is paused never gets here, so the sound has no seam where parts meet. The file is written in fragments that
// stay playable when the process dies; finish() completes it. Positions count samples at 48 kHz from the take's
// start. Any thread; writing errors are kept for finish() to throw, so they never stop the pictures.
class TakeSound {
public:
    static constexpr int sampleRate = 48000;
    static constexpr int channels = 2;
    // A source that has given nothing for this long behind the others is silent there, so the mix goes on (a
    // device that delivers only once it hears something) without holding all the rest in memory.
    static constexpr qint64 lagLimit = 10 * sampleRate;

    // `names`: one per source, in track order. Throws PlatformError when the file cannot be made.
    TakeSound(const QString& path, const std::vector<QString>& names);
    ~TakeSound();
    TakeSound(const TakeSound&) = delete;
    TakeSound& operator=(const TakeSound&) = delete;

    // The finished file's path.
    const QString& path() const { return path_; }
    int sources() const { return int(tracks_.size()); }
    // Where the take's sound ends so far: the next part starts here.
    qint64 length() const;
    // Samples of `source` from `position` on; those before what the source already holds are dropped, a gap
    // before them is silence.
    void add(int source, qint64 position, std::span<const float> interleaved);
    // The part being recorded ends at `position`: every source is silent up to there where it gave nothing.
    void endPart(qint64 position);
    // Ends the sound at its length and completes the file; later calls do nothing, or throw the same error again.
    // Throws PlatformError when the sound could not be written; its fragments then stand at path(), readable up
    // to where writing failed, unless they could not be moved there.
    void finish();

private:
    struct Track {
        qint64 next = 0;            // where the source's samples go on
        std::vector<float> unmixed; // its samples from `mixed_` to `next`, for the mix
    };

    void append(size_t source, std::span<const float> interleaved);
    void silence(size_t source, qint64 until);
    // Mixes what every source holds.
    void mix();
    void fail(const std::exception& error);

    QString path_;
    mutable std::mutex lock_;
    std::unique_ptr<VideoWriter> writer_;
    std::vector<Track> tracks_;
    qint64 mixed_ = 0;
    qint64 length_ = 0;
    SoundLimiter limiter_{sampleRate};
    std::vector<float> mixing_;
    QString error_;
    bool finished_ = false;
};

} // namespace vesk::media
