#pragma once

#include "platform/media/Time.h"

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <span>
#include <vector>

class QPainter;
struct AVFrame;
struct AVPacket;
struct AVStream;

namespace vesk::media {

// Writes an H.264 movie with AAC sound tracks from pictures and PCM samples. Pictures are encoded with
// libx264 in BT.709 limited range, tagged as such, so colours read back as they were drawn. A movie that is
// cut and read again (a recording) has no B-frames and a keyframe at least every 2 s; one meant to be shared
// takes x264's own B-frames and keyframe interval, as ffmpeg writes them. The file shows at the target only
// once `finish()` has completed it (OutputFile); a writer destroyed before that removes what it wrote. One
// thread at a time.
class VideoWriter {
public:
    enum class Container { Mp4, QuickTime };

    struct Settings {
        // Picture size of the movie; an odd side is padded by one repeated column or row, as H.264 needs.
        // An empty size makes a movie of sound only, unless the pictures are copied.
        QSize size;
        // When given, the pictures are copies of this stream's packets (addVideoPacket), in its codec and
        // set-up, instead of encoded; `size` is not used. The stream must stay open while the writer lives.
        const AVStream* videoSource = nullptr;
        // Frames per second the movie states; pictures may come at any times.
        double frameRate = 30;
        // x264 constant rate factor and speed preset.
        int crf = 20;
        QString preset = QStringLiteral("veryfast");
        // Each picture's packet leaves the encoder a few pictures after it went in, where x264 would hold back one
        // for each of its frame threads (one and a half a core) and those it looks ahead at: a movie cut short by a
        // crash keeps its pictures up to the last fragment written, less what the encoder held (a picture a core
        // but one). Encoding is as fast and as good: slices on threads, which hold nothing back, would keep up only
        // half as well on busy cores.
        bool prompt = false;
        // A finished movie that people watch rather than edit: the smallest file at the quality, at the cost of
        // costlier seeking and of packets that come out later than their pictures went in.
        bool forSharing = false;
        // Stereo AAC tracks at `sampleRate`.
        int audioTracks = 0;
        int sampleRate = 48000;
        // One entry per sound track, or none: a track given a stream is a copy of that stream's packets
        // (addAudioPacket), in its codec and set-up, instead of encoded from samples. The streams must stay
        // open while the writer lives.
        std::vector<const AVStream*> audioSources;
        // The name each sound track carries in the file (its handler name), or none; players list it.
        std::vector<QString> audioNames;
        // Clockwise quarter turns, in degrees, that show the stored pictures upright (stored as the
        // display matrix).
        int rotation = 0;
        Container container = Container::Mp4;
        // MP4 only: move the index to the front when finishing, so players start before the whole file
        // is read. That rewrites the file; long recordings that are joined later leave it off.
        bool fastStart = true;
        // A fragmented MP4 copy is written alongside under a hidden name beside the target, a fragment every
        // tenth of a second, so that what was written stays playable when the process dies before `finish()`, which
        // removes the copy once the movie is in place.
        bool fragmented = false;
        // The finished file's permissions, less the umask: private unless it goes to a folder the user chose.
        unsigned fileMode = 0600;
    };

    // A picture converted to what the encoder takes. `convert` makes it on any thread, so pictures can be
    // converted side by side while earlier ones are encoded.
    class Picture {
    public:
        bool isNull() const { return !frame_; }

    private:
        friend class VideoWriter;
        friend class VideoCanvas;
        std::shared_ptr<AVFrame> frame_;
    };

    VideoWriter(const QString& target, const Settings& settings);
    // A writer whose encoders are open but whose file is not yet made: it can warm up (`warmUp`, `convert`)
    // before it is known where the movie goes, and takes pictures and sound once `open` has made the file.
    explicit VideoWriter(const Settings& settings);
    ~VideoWriter();
    VideoWriter(const VideoWriter&) = delete;
    VideoWriter& operator=(const VideoWriter&) = delete;

    // The picture shown from `time` on; a picture not later than the previous one is dropped.
    void addFrame(const QImage& image, const Time& time);
    void addFrame(const Picture& picture, const Time& time);
    // The picture at the encoded size, ready for `addFrame`; null for a null image or a movie of sound only.
    // Safe on any thread while the writer lives.
    Picture convert(const QImage& image) const;
    // Whether a decoded frame needs no conversion: the encoded size, 4:2:0 in BT.709 limited range.
    bool takesAsItIs(const AVFrame* frame) const;
    // Such a frame copied for the encoder, with `draw` painting over `area` of it (in the frame's coordinates):
    // only that part is converted to a picture and back, and only the pixels the painting changed are
    // replaced; null for a frame the writer does not take as it is. Safe on any thread while the writer lives.
    Picture convert(const AVFrame* frame, const QRect& area, const std::function<void(QPainter& painter)>& draw) const;
    // Makes the file of a writer made without one, at `target`; nothing for one that has its file.
    void open(const QString& target);
    // Before the first picture: puts the memory of `pictures` converted pictures in place and runs the
    // encoder through black pictures that never reach the file, so that the first pictures of the movie
    // cost what later ones do (fresh memory costs a page fault for each page on its first use). Stops early once
    // `enough` says so, between pictures: real ones waiting warm the encoder up as well.
    void warmUp(int pictures, const std::function<bool()>& enough = {});
    // Opens a small writer of pictures and sound, warms it up and lets it go: the code and tables the encoders
    // load and set up at their first use are then in place for the first real movie. Blocks for a few tens of
    // ms; throws PlatformError where the encoders cannot be opened.
    static void prime();
    // Interleaved stereo samples of one track starting at `time`. A track's sound is continuous from its
    // first samples on: a gap is filled with silence and samples already covered are dropped.
    void addAudio(int track, const Time& time, std::span<const float> interleaved);
    // A packet of the stream the pictures are copied from, placed `shift` after its time in that stream; its data
    // is taken. Packets come in decoding order; one not after the previous one is dropped. Each lasts until the
    // next one, the last until the end given to `finish()`.
    void addVideoPacket(AVPacket* packet, const Time& shift);
    // A packet of the stream a track copies, placed `shift` after its time in that stream; its data is taken.
    // Packets come in time order: one starting before the track's previous packet ends is dropped.
    void addAudioPacket(int track, AVPacket* packet, const Time& shift);
    // Ends the movie: the last picture lasts until `end` (one nominal frame when `end` is not after it),
    // sound reaching past `end` is cut there, the file is completed and moved onto the target.
    void finish(const Time& end = Time::invalid());
    // For a fragmented movie that cannot be finished (a full disk): its fragments take the target's place,
    // readable up to the last one written whole, instead of going with the writer; with none written whole,
    // they go. Nothing for a writer without fragments or one that finished. Throws PlatformError when they
    // cannot be moved there.
    void keepFragments();

    QSize encodedSize() const;

private:
    friend class VideoCanvas;
    VideoWriter(const Settings& settings, const QString& target);
    // A picture of the encoded size whose values are left for the caller to fill, whole.
    Picture blankPicture() const;
    const QString& target() const;

    struct State;
    static void openVideo(State& s);
    static void copyVideo(State& s);
    static void openAudio(State& s);
    static void openFragments(State& s);
    std::unique_ptr<State> state_;
};

} // namespace vesk::media
