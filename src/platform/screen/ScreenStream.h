#pragma once

#include <QRect>
#include <QSize>
#include <QImage>
#include <QString>

#include "platform/media/PulseAudioSource.h"
#include "platform/media/RecordingSoundSources.h"
#include "platform/media/TakeSound.h"
#include "platform/screen/ClickRings.h"
#include "platform/screen/CursorImage.h"
#include "platform/screen/ScreenComposition.h"

#include <atomic>
#include <deque>
#include <mutex>
#include <chrono>
#include <condition_variable>
#include <optional>
#include <functional>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

namespace vesk {

class ImageBufferPool;
class ScreenRecordingOutput;

// A running capture of a display, an area or one window: a grabber thread on its own X connection grabs
// at absolute deadlines of the frame rate and does nothing else, so a busy machine costs it no deadline; a
// second thread draws the pointer and the clicks in when asked, fits the picture into the configured size
// and hands it, stamped on the monotonic host clock, to the frame observers and the recording output.
// System audio and the microphone come from PulseAudio into the sound of the take.
class ScreenStream {
private:
    struct Grabber;

public:
    struct Configuration;

    // Keeps what the next part of a recording grabs and encodes with: the stream the parts before grabbed with,
    // which grabs on through a pause, or a grabbing connection warmed up ahead, and an encoder warmed up ahead.
    // The part then grabs its first frame as soon as it starts, without connecting to the display, reading it
    // for the first time or opening the encoder.
    class PartShelf {
    public:
        PartShelf();
        ~PartShelf();
        PartShelf(const PartShelf&) = delete;
        PartShelf& operator=(const PartShelf&) = delete;

        // Warms up, off this thread, what the shelf does not hold yet for a part recording `configuration`.
        // Call it on the application's main thread.
        void warm(const Configuration& configuration);
        // A grabber is being warmed up.
        bool warming();
        // Returns once the grabber being warmed up is on the shelf, or could not be made; at once when none is
        // being warmed up. Blocks: never on the main thread.
        void waitUntilWarm();
        // Lets go of what it holds; stops the stream the parts shared. Call it on the thread that started that.
        void clear();
        // The stream the parts of the recording share, started by its first part; none before, or once it
        // stopped grabbing on its own.
        std::shared_ptr<ScreenStream> running();
        // Keeps the stream a part started for the parts after it.
        void keepRunning(std::shared_ptr<ScreenStream> stream);
        // The recording takes no more parts: its stream grabs nothing more while none records.
        void endLeadIn();

    private:
        friend class ScreenStream;
        friend class ScreenRecordingStream;
        // The grabber kept or being warmed up, once warm; none when there is none.
        std::shared_ptr<Grabber> takeGrabber();
        // The encoder warmed up for what `configuration` records; none when there is none.
        std::shared_ptr<ScreenRecordingOutput> takeOutput(const Configuration& configuration);
        // The grabber taken is back: kept for the next part unless the shelf holds one or it lost its connection.
        void giveBack(std::shared_ptr<Grabber> grabber);

        std::mutex lock_;
        std::shared_ptr<Grabber> kept_;
        // A part took the grabber and has not given it back.
        bool lent_ = false;
        // Connects and reads the display ahead, for `kept_`.
        std::thread warming_;
        // `warming_` has ended its work.
        bool warmingDone_ = true;
        std::condition_variable warmed_;
        std::shared_ptr<ScreenRecordingOutput> output_;
        // Holds the shelf in its configuration until clear() stops it.
        std::shared_ptr<ScreenStream> running_;
    };

    // Draws over a picture at the recorded size with its host-clock time; called on the drawing thread.
    using Overlay = std::function<void(QImage& picture, std::chrono::nanoseconds hostTime)>;

    struct Configuration {
        // The X display; empty for DISPLAY.
        QString displayName;
        // A window to record, followed as it moves; 0 records `sourceRect` of the root window.
        quint32 window = 0;
        QRect sourceRect;
        // Pixel size of the recorded picture; the source is scaled into it, keeping its proportions, on black.
        QSize size;
        int framesPerSecond = 30;
        bool showsCursor = true;
        // Paints over what a recording of the root leaves out of each grab, whose corner is at the given root
        // pixel, before the pointer goes in; called on the grabber thread, so it must be quick. None keeps
        // the grab as it is.
        std::function<void(QImage& picture, QPoint origin)> filter;
        // The windows a recording of the root is built from, where the server keeps their own pictures;
        // called on the grabber thread for each frame. None keeps every window.
        std::function<std::shared_ptr<const ScreenComposition>()> composition;
        // A recording of the root leaves out this process's windows from the first frame in which one is
        // mapped, where the server keeps the windows' own pictures.
        bool leavesOutOwnWindows = false;
        // Draws over each picture, at the recorded size and with its host-clock time, after the pointer and
        // before the picture is encoded; called on the drawing thread, so it must be quick. None leaves the
        // pictures as they are.
        Overlay overlay;
        // Rings drawn where the mouse goes down. Watching presses needs a Qt event loop on the thread that
        // calls start().
        bool showMouseClicks = false;
        bool capturesAudio = false;
        bool captureMicrophone = false;
        // The recording's sound sources, held open across its parts: the stream records their tracks and leaves
        // `capturesAudio` and `captureMicrophone` alone. None opens those the two choose for this stream only.
        std::shared_ptr<media::RecordingSoundSources> sound;
        // The recording's sources are handed over once they have opened (hear()), after the stream began: it opens
        // none of its own meanwhile.
        bool soundLater = false;
        // The take this stream records a part of: where the sound of `sound` goes. None with sources of the
        // stream's own: their sound goes to a file beside the recording output's, "<name>-sound.mp4".
        std::shared_ptr<media::TakeSound> takeSound;
        // Shown by the sound server for the recording streams.
        QString streamName;
        // Where the parts of a recording find their grabbing connection and encoder warm; none starts both
        // cold every time.
        std::shared_ptr<PartShelf> grabbers;
        int queueDepth = 5;
        // A take's first part may open with a picture grabbed as early as this steady-clock time (its press, or
        // once Vesk's windows had left the screen), rather than only with one grabbed after it was attached.
        std::optional<std::chrono::nanoseconds> earliest;
    };

    struct Handlers {
        // The stream stopped on its own; nothing more is grabbed. The recording output still finishes.
        std::function<void(const QString&)> didStopWithError;
        // Something is left out of the recording (a sound source that cannot be recorded), with its sentence.
        std::function<void(const QString&)> warning;
        // A sound source of its own stopped while recording; its track has no sound from then on.
        std::function<void(const media::PulseAudioSource::Loss&)> soundLost;
    };

    // Called on the stream's drawing thread with each frame's host-clock time.
    using FrameObserver = std::function<void(std::chrono::nanoseconds hostTime)>;

    // One stretch of a running stream recorded into its own output: the frames read from the moment it was
    // attached and stamped up to its end, and the sound heard meanwhile. A recording keeps its stream grabbing
    // through its pauses and gives each part a stretch, so a resume opens nothing.
    class Stretch {
    public:
        // The stretch ends at this steady-clock time: frames stamped after it and sound after it are left out,
        // but for its first frame (a stretch shorter than a frame still holds the picture of its moment). The
        // earliest time given holds; takes effect at once, from any thread.
        void endAt(std::chrono::nanoseconds hostTime);
        // Once detached: how long it was, from its beginning to its end, and whether none of its frames is of that
        // time.
        std::chrono::nanoseconds length() const { return std::chrono::nanoseconds(until.load()) - from; }
        bool pictureless() const { return firstFrame.load() > until.load(); }
        // Once detached: how long after its beginning its first frame of its own is, all of its length when none is.
        std::chrono::nanoseconds unpictured() const
        {
            const std::chrono::nanoseconds first(std::min(firstFrame.load(), until.load()));
            return std::max(first - from, std::chrono::nanoseconds(0));
        }

    private:
        friend class ScreenStream;
        std::shared_ptr<ScreenRecordingOutput> output;
        std::vector<FrameObserver> observers;
        Handlers handlers;
        std::shared_ptr<media::TakeSound> takeSound;
        Overlay overlay;
        // Frames read before it belong to the stretch before.
        std::chrono::nanoseconds from;
        std::atomic<qint64> until = std::numeric_limits<qint64>::max();
        std::atomic<bool> framed = false;
        // The time of its first frame, which is of a moment after its end when none came within it.
        std::atomic<qint64> firstFrame = std::numeric_limits<qint64>::max();
        // Sound of the stream's own sources, which ends with the stretch.
        std::shared_ptr<media::TakeSound> ownSound;
    };

    ScreenStream(Configuration configuration, Handlers handlers);
    ~ScreenStream();
    ScreenStream(const ScreenStream&) = delete;
    ScreenStream& operator=(const ScreenStream&) = delete;

    // Before start: the stretch recorded from the start to the stream's end.
    void addFrameObserver(FrameObserver observer);
    void addRecordingOutput(std::shared_ptr<ScreenRecordingOutput> output);

    // After start: records into `output` from `from` (a steady-clock time no later than now), with the sound of the
    // take `takeSound` (none: the configuration's) and `overlay` drawn over its pictures (as the configuration's),
    // telling `observers` of each frame and `handlers` why grabbing stopped and what is left out. What a stream on
    // a shelf grabbed and heard within the last `leadIn` while no stretch took it goes in from `from` on, so a
    // stretch attached late still begins at its moment. A stream that stopped grabbing on its own tells the new
    // stretch at once.
    std::shared_ptr<Stretch> attach(std::shared_ptr<ScreenRecordingOutput> output, std::vector<FrameObserver> observers,
                                    Handlers handlers, std::shared_ptr<media::TakeSound> takeSound, Overlay overlay,
                                    std::chrono::nanoseconds from);
    // Ends the stretch at its end (now, when it has none yet), waits until its frames are drawn and its sound has
    // come, and finishes its output; the stream grabs on for the next. Blocks: never on the main thread.
    void detach(const std::shared_ptr<Stretch>& stretch);
    // The recording's sources of a stream begun without them, and the take's sound they go to in the stretches
    // open now; later stretches record them like those of the configuration. Nothing once it has sources.
    void hear(std::shared_ptr<media::RecordingSoundSources> sound, std::shared_ptr<media::TakeSound> takeSound);
    // Grabbing stopped on its own: a new stretch would record nothing.
    bool ended() const;
    // No part resumes any more: nothing is grabbed or kept while no stretch records.
    void endLeadIn();

    // Connects to the display (and the sound server, for sources of its own) and starts grabbing. Throws
    // PlatformError when the display cannot be recorded; a sound source that fails only gives a warning and no
    // track.
    void start();
    // The recording ends at this steady-clock time: a frame whose grab completed after it, and sound after
    // it, are left out. Takes effect at once, from any thread; the earliest time given holds.
    void endAt(std::chrono::nanoseconds hostTime);
    // Stops grabbing and sound, then finishes the recording output. Returns once nothing runs any more.
    // It joins threads that paint (and so may wait on Qt's global thread pool): never call it from a job
    // of that pool.
    void stop();
    // Stops watching for clicks; call it on the thread that called start() before stop() runs on another,
    // since the watch belongs to that thread's event loop.
    void stopWatchingPresses();

    // Deadlines of the frame rate that passed without a frame, because a grab ran late, and frames left
    // out because drawing or writing fell behind (not grabbed at all while the writer has no room).
    qint64 missedTicks() const { return missed_; }
    qint64 framesUndrawn() const { return undrawn_; }
    qint64 framesGrabbed() const { return grabbed_; }

    // How far back a stream on a shelf keeps what it grabs and hears while no stretch takes it, and how much of
    // the pictures' memory that may hold at most (fewer frames of a large picture).
    static constexpr std::chrono::seconds leadIn{1};
    static constexpr size_t leadInBytes = size_t(128) << 20;
    // How far apart a stream on a shelf grabs while no stretch takes its frames after one did (a pause), unless a
    // grab takes the server over a quarter of that: a resume's first picture is of its moment or of at most this
    // long after it, however late it is attached, and a long pause grabs a few pictures a second rather than every
    // frame, and holds free memory for no more.
    static constexpr std::chrono::milliseconds leadInSpacing{150};

    static QString windowClosedSentence();
    static QString displayGoneSentence();
    static QString connectionLostSentence();

private:
    // The configuration as the stream records it: the size of the source when none is given, a frame rate it
    // takes.
    static Configuration normalized(Configuration configuration);
    // A grab on its way from the grabber thread to the drawing thread.
    struct Grabbed {
        QImage picture;
        QPoint origin;
        std::optional<CursorImage> cursor;
        // The frame's slot, and when the server read it.
        std::chrono::nanoseconds time;
        std::chrono::nanoseconds readAt;
    };
    // Sound heard while no stretch took it, kept for one attached within `leadIn`.
    struct Heard {
        int track;
        std::chrono::nanoseconds time;
        std::vector<float> samples;
    };
    enum class Room { none, full, some };
    // `warm`: the grabber has read this picture before, so its first read costs no more than later ones.
    void run(std::shared_ptr<Grabber> grabber, bool warm);
    // Hands a grab to the drawing thread; a grab that finds `queueDepth` grabs waiting is dropped.
    void deliver(Grabbed grabbed);
    // The drawing thread: until the grabber has ended and every grab is drawn. It also keeps memory for the
    // next grabs in place, so the grabbing thread never waits for fresh memory.
    void draw(std::shared_ptr<ImageBufferPool> memory);
    // The stretches a grab belongs to: read after one began, stamped up to its end (or its first). Under
    // stretchesLock_.
    std::vector<std::shared_ptr<Stretch>> targetsOf(const Grabbed& grabbed) const;
    // Draws the grab into each of `targets`.
    void paint(Grabbed grabbed, const std::vector<std::shared_ptr<Stretch>>& targets, ImageBufferPool* memory);
    // Whether a frame grabbed now goes anywhere: none while no stretch records (a pause), full while the one
    // that records has no room.
    Room room(std::chrono::nanoseconds now) const;
    // Opens the stretch's output and its sound.
    void begin(Stretch& stretch);
    // Has what the sources hear go to every stretch still open, once. Under soundLock_.
    void listen();
    // Leaves the stretch out of the stream once every frame of it is drawn, then finishes its output.
    void finish(const std::shared_ptr<Stretch>& stretch);
    // Grabbing stopped on its own with this sentence: every stretch hears it.
    void endedOnItsOwn(const QString& sentence);
    // Keeps a grab no stretch took, dropping those older than `leadIn` or beyond its memory. Under stretchesLock_.
    void keepForLeadIn(Grabbed grabbed);
    // Whether the stream keeps what no stretch takes: one on a shelf, whose parts may resume.
    bool keepsLeadIn() const { return configuration_.grabbers != nullptr && leadInWanted_; }

    Configuration configuration_;
    Handlers handlers_;
    // The stretch given before start.
    std::shared_ptr<Stretch> first_;
    mutable std::mutex stretchesLock_;
    std::vector<std::shared_ptr<Stretch>> stretches_;
    std::optional<QString> ended_;
    // Grabs and sound of the last `leadIn` that no stretch took, oldest first. Under stretchesLock_.
    std::deque<Grabbed> leadInFrames_;
    std::deque<Heard> leadInSound_;
    // Grabs of the lead-in a stretch attached since takes, drawn before the next grab.
    std::deque<Grabbed> leadInDue_;
    std::atomic<bool> leadInWanted_ = true;
    std::shared_ptr<media::RecordingSoundSources> sound_;
    // The sources are attached from the first stretch until the stream stops.
    std::mutex soundLock_;
    bool hearing_ = false;
    std::atomic<bool> stopping_ = false;
    std::atomic<qint64> end_ = std::numeric_limits<qint64>::max();
    std::atomic<qint64> missed_ = 0;
    std::atomic<qint64> grabbed_ = 0;
    std::thread thread_;
    std::shared_ptr<Grabber> grabber_;
    std::mutex grabsLock_;
    std::condition_variable grabsReady_;
    std::deque<Grabbed> grabs_;
    bool grabbingEnded_ = false;
    // `leadInDue_` has grabs for the drawing thread.
    bool leadInWaiting_ = false;
    // For a stretch that ends: when the grabber last went round (a grab after it is stamped later than a frame
    // before it), and the grabs handed to the drawing thread and drawn so far. Under grabsLock_.
    std::condition_variable progress_;
    std::chrono::nanoseconds grabberAt_{0};
    qint64 delivered_ = 0;
    qint64 drawn_ = 0;
    bool drawingEnded_ = false;
    std::atomic<qint64> undrawn_ = 0;
    std::thread drawing_;
    std::shared_ptr<void> pressWatch_;
    ClickRings clicks_;
};

} // namespace vesk
