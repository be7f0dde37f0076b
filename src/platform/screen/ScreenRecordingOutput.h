#pragma once

#include "platform/input/InputEventClock.h"
#include "platform/media/TakeSound.h"
#include "platform/media/VideoWriter.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <vector>

namespace vesk {

// Writes a screen stream into an H.264/AAC MP4 file: one thread converts the pictures for the encoder,
// another encodes and writes them, so the two share the machine's cores. At most `queueDepth` frames are
// on their way (waiting, being converted, converted), fewer full-size ones where the converter is slower than they
// come (`converterWait`), and as many more converted ones as the writer holds
// fewer than the frames of `endNotice` and those that fit in `catchUpBytes` (all of those while the encoder
// warms up): an encoder held up for a moment, as in a part's first second on a busy machine, catches up
// without losing a frame. When it stays behind, or falls `encoderLag` behind, new frames are dropped and
// counted, so the grabber never waits. The encoder's speed is chosen for the picture rate each available core
// has to carry. The movie starts at the first frame, which may come while the encoder still warms up; sound is
// placed by its host-clock times against it, on the take's sound where the part begins there, so the part's
// file holds pictures only.
class ScreenRecordingOutput {
public:
    struct Handlers {
        // The first frame was taken: the file is being written. On the thread that handed it over.
        std::function<void()> didStart;
        // The file is complete at its path.
        std::function<void()> didFinish;
        // Writing failed with this sentence; the file is not made.
        std::function<void(const QString&)> didFail;
        // The disk had no room for more, said in this sentence: what was written stands at the path, playable
        // up to its last whole fragment, and didFinish follows.
        std::function<void(const QString&)> didStopEarly;
    };

    ScreenRecordingOutput(QString path, Handlers handlers);
    // An output that does not know yet where its movie goes: it can be prepared, and is named before begin().
    ScreenRecordingOutput();
    ~ScreenRecordingOutput();
    ScreenRecordingOutput(const ScreenRecordingOutput&) = delete;
    ScreenRecordingOutput& operator=(const ScreenRecordingOutput&) = delete;

    const QString& path() const { return path_; }

    // Where the movie of an output made without a path goes, and who hears of it; once, before begin().
    void name(QString path, Handlers handlers);
    // Opens the encoder and the converter for pictures of `size` and warms them up on the writer thread ahead of
    // begin(), which then finds them warm; the file is made once the output is named. Nothing once begun.
    void prepare(QSize size, int framesPerSecond, int queueDepth);
    // Whether it was prepared for pictures of `size` at that rate and queue depth.
    bool preparedFor(QSize size, int framesPerSecond, int queueDepth) const;
    // Called by the stream: opens the writer thread for pictures of `size`, and the sound of each source of
    // `sound` (none for no sound) for this part of its take.
    void begin(QSize size, int framesPerSecond, std::shared_ptr<media::TakeSound> sound, int queueDepth);
    // The sound of an output begun without, once its sources have opened: what they hear from now on is placed
    // against the movie's first picture like any sound, silence before it. Nothing once it has sound or ends.
    void hear(std::shared_ptr<media::TakeSound> sound);
    // Waits up to `timeout` until the converter is warm (or writing failed): until then frames wait for it, and
    // those beyond the queue are dropped. True when it is; true at once before begin(). Frames converted while
    // the encoder still warms up wait for it, each no longer than the writer holds it anyway (`endNotice`).
    bool waitUntilReady(std::chrono::milliseconds timeout) const;
    // Whether a frame handed over now would be kept rather than dropped for a full queue.
    bool hasRoom() const;
    // A frame grabbed at `hostTime`; never blocks. Frames after the end are left out, but for the first: a
    // movie always has a picture.
    void appendFrame(QImage frame, std::chrono::nanoseconds hostTime);
    // Stereo samples at 48 kHz of one track, the first of them recorded at `hostTime`.
    void appendAudio(int track, std::chrono::nanoseconds hostTime, std::span<const float> interleaved);
    // The movie ends at this host time, or earlier when given earlier, on the last frame boundary of its
    // pictures up to it: later frames and sound are left out, also those handed over before this call while the
    // press that asked for the end was not handled yet (up to `endNotice` before it where that cannot be told).
    // Pictures handed over earlier still may take the movie past it, and then their sound goes with them.
    void endAt(std::chrono::nanoseconds hostTime);
    // Sound reaches the server's clients with some delay: waits for sound that covers the end of the movie, on
    // the tracks whose sources were heard in it, while it comes; gives up once none has come for `audioWait`.
    // Call it before the sound sources stop.
    void waitForSound();
    // Ends the movie at the time given to endAt(), else one frame after its last picture, and waits for the file.
    void end();
    // Ends every output of the process as end() does, for a process about to end at once (whose own end would
    // lose what they hold back): returns once each file is complete.
    static void endEvery();

    // How far the program has handled the user's presses: a frame or sound after that mark waits, since a pause
    // or stop pressed before it may not be told yet, and one before it is encoded at once, so that a crash loses
    // little. None where that cannot be told. The program's input clock unless given another (a test's).
    using InputMark = std::function<std::optional<std::chrono::nanoseconds>()>;
    void followInput(InputMark heardUntil);

    static constexpr std::chrono::milliseconds audioWait{1000};
    // How long a frame or sound waits before it is encoded where the mark of the presses handled cannot be told,
    // so that an end told late still leaves it out.
    static constexpr std::chrono::milliseconds endNotice{250};
    // How much longer it waits at most for the presses before it to be handled: a main thread held up longer
    // would otherwise have pictures pile up.
    static constexpr std::chrono::milliseconds inputWait{750};
    // Converted pictures that may wait beyond their notice while the encoder catches up, in bytes: 48 pictures
    // at 1280 × 720, one at 8K.
    static constexpr size_t catchUpBytes = size_t(64) << 20;
    // How far behind the screen the encoder may fall once the presses before its pictures are told: what waits
    // for it is lost if Vesk dies, so beyond this new frames are dropped until it has caught up. With what the
    // encoder and the latest fragment hold, a kill loses under a second.
    static constexpr std::chrono::milliseconds encoderLag{300};
    // How long full-size frames may wait in all for a converter slower than the frames come (as on a busy machine
    // at 4K), at the pace it converts them; at least one waits.
    static constexpr std::chrono::milliseconds converterWait{100};

    qint64 framesWritten() const;
    qint64 framesDropped() const;

private:
    // How often a due picture looks again whether the presses before it were handled.
    static constexpr std::chrono::milliseconds inputPoll{10};

    struct AudioChunk {
        int track;
        std::chrono::nanoseconds time;
        std::vector<float> samples;
        std::chrono::nanoseconds handedOver;
    };
    struct VideoFrame {
        QImage image;
        std::chrono::nanoseconds time;
        std::chrono::nanoseconds handedOver;
    };
    struct Picture {
        media::VideoWriter::Picture picture;
        std::chrono::nanoseconds time;
        std::chrono::nanoseconds handedOver;
    };

    void run(QSize size, int framesPerSecond);
    // The writer thread's work once the file is made: writes what comes until the end and finishes the movie.
    void record(media::VideoWriter& writer, int framesPerSecond);
    // Reports a failure of writing; one that comes before the output is named is reported when it is.
    void fail(const QString& sentence);
    // Whether a frame handed over now would be kept, under the lock. Converted frames may also take the places
    // of the notice's pictures that the writer does not hold, whose memory a recording holds anyway, so frames
    // taken while the encoder warms up, or while it writes those, are kept; full-size frames that wait for the
    // converter stay within the queue.
    bool hasRoomLocked() const;
    // The converting thread: until every frame handed over before the end is converted, or the writer stops.
    void convert(const media::VideoWriter& writer, QSize size);
    // Where the movie ends, under the lock: the requested end once a frame precedes it.
    std::chrono::nanoseconds movieEnd() const;
    // Up to where the movie may still reach, under the lock: sound up to there is kept.
    std::chrono::nanoseconds soundEnd() const;
    // Whether the chunk's sound lies before `end` (none told: always).
    static bool beforeEnd(const AudioChunk& chunk, std::chrono::nanoseconds end) { return endOf(chunk) <= end; }
    // Hands the chunk's samples before `end` to the take's sound.
    void writeAudio(const AudioChunk& chunk, std::chrono::nanoseconds end);
    // Where a chunk's sound ends on the host clock.
    static std::chrono::nanoseconds endOf(const AudioChunk& chunk);
    static std::chrono::nanoseconds hostNow();
    // When a picture or a chunk may be encoded: `endNotice` after it was recorded and after it was handed over,
    // so that one handed over late (a busy machine) waits for an end told as late.
    static std::chrono::nanoseconds dueAt(const Picture& picture);
    static std::chrono::nanoseconds dueAt(const AudioChunk& chunk);
    // The last frame boundary of the part's pictures at or before `time` (`time` itself before the first picture):
    // a part that ends on its grid keeps the parts joined after it on one grid with it. Writer thread.
    std::chrono::nanoseconds onFrameGrid(std::chrono::nanoseconds time, int framesPerSecond) const;
    // The take's sound reaches the movie's `end` in every source: silence where a source gave none.
    void fillSilence(std::chrono::nanoseconds end);

    InputMark heardUntil_ = &InputEventClock::heardUntil; // set before begin()
    QString path_;     // under the lock once the writer thread runs
    Handlers handlers_; // set before begin()
    mutable std::mutex lock_;
    // Held while the writer thread is joined, which end() may be asked for from two threads at once.
    std::mutex joining_;
    std::condition_variable wake_;
    std::condition_variable frameArrived_;
    std::condition_variable audioArrived_;
    mutable std::condition_variable readyChanged_;
    bool converterWarm_ = false;
    size_t held_ = 0; // pictures the writer holds for their notice
    // How long after it was grabbed the latest picture written went to the encoder, where its presses were told.
    std::chrono::nanoseconds behind_{0};
    std::deque<VideoFrame> frames_;   // waiting for the converter
    std::deque<Picture> pictures_;    // converted, waiting for the encoder
    bool converting_ = false;         // the converter holds a frame
    std::chrono::nanoseconds convertTime_{0}; // how long a conversion takes, over the latest few
    bool conversionEnded_ = false;
    bool converterStopped_ = false;
    QString conversionError_;
    std::deque<AudioChunk> audio_;
    size_t queueDepth_ = 5;
    size_t catchUp_ = 0; // pictures that fit in catchUpBytes
    std::chrono::nanoseconds frameInterval_{0};
    std::chrono::nanoseconds lastFrame_{-1};
    std::chrono::nanoseconds end_ = std::chrono::nanoseconds::max();
    std::vector<std::chrono::nanoseconds> audioUntil_; // host time up to which each track has arrived
    bool ending_ = false;
    bool failed_ = false;
    QString failure_;
    bool begun_ = false;
    QSize preparedSize_;
    int preparedRate_ = 0;
    qint64 written_ = 0;
    qint64 dropped_ = 0;
    std::thread thread_;

    std::shared_ptr<media::TakeSound> sound_; // under the lock

    // Writer thread only.
    // The take's sound as the writer last read it under the lock: sound given late comes in between pictures.
    std::shared_ptr<media::TakeSound> writing_;
    std::chrono::nanoseconds first_{-1};
    // Where this part begins on the take's sound, in samples.
    qint64 soundStart_ = 0;
    std::vector<qint64> nextSample_;
};

} // namespace vesk
