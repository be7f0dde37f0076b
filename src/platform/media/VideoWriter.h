#pragma once

#include "platform/media/Time.h"
#include "platform/media/VideoPictureConverter.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <memory>
#include <span>

namespace vesk::media {

// Writes an H.264 movie with AAC sound tracks from pictures and PCM samples. Pictures are encoded with
// libx264 (no B-frames, a keyframe at least every 2 s) in BT.709 limited range, tagged as such, so colours
// read back as they were drawn. The file is written under a hidden temporary name in the target's folder
// and only moved onto the target by `finish()`; a writer destroyed before that removes its temporary file.
// One thread at a time.
class VideoWriter {
public:
    enum class Container { Mp4, QuickTime };

    struct Settings {
        // Picture size of the movie; an odd side is padded by one repeated column or row, as H.264 needs.
        // An empty size makes a movie of sound only.
        QSize size;
        // Frames per second the movie states; pictures may come at any times.
        double frameRate = 30;
        // x264 constant rate factor and speed preset.
        int crf = 20;
        QString preset = QStringLiteral("veryfast");
        // Stereo AAC tracks at `sampleRate`.
        int audioTracks = 0;
        int sampleRate = 48000;
        // Clockwise quarter turns, in degrees, that show the stored pictures upright (stored as the
        // display matrix).
        int rotation = 0;
        Container container = Container::Mp4;
        // MP4 only: move the index to the front when finishing, so players start before the whole file
        // is read. That rewrites the file; long recordings that are joined later leave it off.
        bool fastStart = true;
    };

    VideoWriter(const QString& target, const Settings& settings);
    ~VideoWriter();
    VideoWriter(const VideoWriter&) = delete;
    VideoWriter& operator=(const VideoWriter&) = delete;

    // The picture shown from `time` on; a picture not later than the previous one is dropped.
    void addFrame(const QImage& image, const Time& time);
    // The same for a picture already converted, by a converter of `encodedSize()`.
    void addPicture(VideoPictureConverter::Picture picture, const Time& time);
    // Interleaved stereo samples of one track starting at `time`. A track's sound is continuous from its
    // first samples on: a gap is filled with silence and samples already covered are dropped.
    void addAudio(int track, const Time& time, std::span<const float> interleaved);
    // Ends the movie: the last picture lasts until `end` (one nominal frame when `end` is not after it),
    // sound reaching past `end` is cut there, the file is completed and moved onto the target.
    void finish(const Time& end = Time::invalid());

    QSize encodedSize() const;

private:
    struct State;
    static void openVideo(State& s);
    static void openAudio(State& s);
    std::unique_ptr<State> state_;
};

} // namespace vesk::media
