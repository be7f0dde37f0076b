#include "platform/screen/ScreenStream.h"

#include "platform/PlatformError.h"
#include "platform/ThreadScheduling.h"
#include "platform/input/X11PointerInput.h"
#include "platform/media/PulseAudioSource.h"
#include "platform/screen/FramePacer.h"
#include "platform/screen/ImageBufferPool.h"
#include "platform/screen/ScreenRecordingOutput.h"
#include "platform/screen/XcbConnection.h"
#include "platform/screen/XcbScreenCursor.h"
#include "platform/screen/XcbScreenPicture.h"
#include "platform/screen/XcbShmSegment.h"
#include "platform/screen/XcbWindowGeometry.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPen>
#include <QScopeGuard>

#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <utility>

namespace vesk {

namespace {

// The time slice of the grabbing thread: shorter than a grab, so the scheduler takes it as a prompt one.
constexpr std::chrono::microseconds grabSlice{500};
// Free memory kept for grabs to come while the frames before them are still on their way: the next grab and
// the one after it.
constexpr size_t spareGrabs = 2;
// A pause's grab is followed by the next no sooner than this many times as long as it took.
constexpr double leadInDuty = 4;

std::chrono::nanoseconds hostNow()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch());
}

// The picture scaled into `size` keeping its proportions, centred on black.
QImage letterboxed(const QImage& picture, QSize size)
{
    if (picture.size() == size || size.isEmpty()) return picture;
    QImage out(size, QImage::Format_RGB32);
    out.fill(Qt::black);
    const QSize fitted = picture.size().scaled(size, Qt::KeepAspectRatio);
    const QRect target(QPoint((size.width() - fitted.width()) / 2, (size.height() - fitted.height()) / 2), fitted);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, picture);
    return out;
}

// Whether some monitor still shows the middle of the rectangle.
bool displayPresent(XcbConnection& x, const QRect& rect)
{
    const QRect screen(0, 0, x.screen()->width_in_pixels, x.screen()->height_in_pixels);
    if (!screen.contains(rect.center())) return false;
    if (!x.hasRandr()) return true;
    XcbReply<xcb_randr_get_monitors_reply_t> reply(
        xcb_randr_get_monitors_reply(x.get(), xcb_randr_get_monitors(x.get(), x.root(), 1), nullptr));
    if (!reply) return true;
    if (reply->nMonitors == 0) return false;
    for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem; xcb_randr_monitor_info_next(&it)) {
        if (QRect(it.data->x, it.data->y, it.data->width, it.data->height).contains(rect.center())) return true;
    }
    return false;
}

} // namespace

struct ScreenStream::Grabber {
    // The warm-up's read of a display or an area, kept to be the stream's first frame: on a busy machine the
    // first read is most of a start.
    struct FirstRead {
        QImage picture;
        std::optional<CursorImage> cursor;
        FramePacer::Clock::time_point readAt;
        ScreenComposition composition;
    };

    std::shared_ptr<XcbConnection> connection;
    XcbScreenPicture picture;
    XcbScreenCursor pointer;
    // This process's windows, which the pictures leave out whatever the composition says.
    std::optional<XcbOwnWindows::Ids> own;
    std::optional<FirstRead> first;

    // `memory`: where the pictures come from, made ahead (see placeAhead); none makes it here.
    Grabber(std::shared_ptr<XcbConnection> x, int queueDepth, std::optional<XcbOwnWindows::Ids> own,
            std::shared_ptr<ImageBufferPool> memory = nullptr)
        : connection(x)
        , picture(x, true, XcbScreenPicture::Redirection::whenNeeded)
        , pointer(x)
        , own(own)
    {
        if (own) picture.leaveOutOwnWindows(*own);
        picture.reader().reuseMemory(memory ? std::move(memory) : memoryFor(queueDepth));
    }
    bool lost() const { return xcb_connection_has_error(connection->get()) != 0; }

    // Runs `read` with the pointer asked along (none when the cursor is not shown): one wait on the server for
    // both. A read that throws leaves no reply queued on the connection.
    template <class Read> std::optional<CursorImage> withPointer(bool showsCursor, Read&& read)
    {
        auto question = showsCursor ? pointer.ask() : std::nullopt;
        const auto unanswered = qScopeGuard([&] {
            if (question) pointer.forget(*question);
        });
        read();
        return question ? pointer.answer(*std::exchange(question, std::nullopt)) : std::nullopt;
    }

    // The first read, when it left out what `now` leaves out: the windows of this process may be missing from
    // the composition it was read with (set up before the window list was read), as they are never shown.
    std::optional<FirstRead> takeFirst(const ScreenComposition& now)
    {
        std::optional<FirstRead> read = std::exchange(first, std::nullopt);
        const auto others = [this](QSet<quint32> windows) {
            if (own) windows.removeIf([this](quint32 window) { return own->contains(window); });
            return windows;
        };
        if (!read || read->picture.isNull() || others(now.leftOut) != others(read->composition.leftOut)
            || now.only != read->composition.only) {
            return std::nullopt;
        }
        return read;
    }

    static std::shared_ptr<ImageBufferPool> memoryFor(int queueDepth)
    {
        // Grabs in flight: the one being read, those waiting to be drawn, the one being drawn and those the
        // recording output holds.
        const size_t depth = size_t(std::max(1, queueDepth));
        return ImageBufferPool::create(2 * depth + 2);
    }

    // Puts in place, in `memory`, the first picture of a display or an area and the segment the server reads
    // it into, neither of which needs a connection: a grabber being set up meanwhile takes them in warmUp().
    // None for a window, whose size is known once connected, or when the system gives no segment (the grabber
    // makes its own then, and says what fails).
    static std::unique_ptr<XcbShmSegment> placeAhead(const Configuration& c, ImageBufferPool& memory) noexcept
    {
        if (c.window != 0 || c.sourceRect.isEmpty()) return nullptr;
        try {
            memory.prepare(c.sourceRect.size(), 1);
            return std::make_unique<XcbShmSegment>(size_t(c.sourceRect.width()) * 4 * size_t(c.sourceRect.height()));
        } catch (const std::exception&) {
            return nullptr;
        }
    }

    // Memory used for the first time costs a page fault for each page, for a whole picture a tenth of a second
    // or more on a busy or virtual machine: the first grab finds its memory in place, and the pool's own thread
    // puts it in place for the later ones ahead of them (not here: each picture's worth would hold the start back).
    // The server's first read costs it far more than later ones: that one is made here too, and kept as the
    // first frame of a stream that starts soon after it.
    void warmUp(const Configuration& c, std::unique_ptr<XcbShmSegment> segment = nullptr)
    {
        first.reset();
        try {
            if (c.window == 0) {
                picture.reader().prepare(c.sourceRect.size(), 1, std::move(segment));
                const ScreenComposition composition = c.composition ? *c.composition() : ScreenComposition();
                const auto asked = FramePacer::Clock::now();
                QImage read;
                std::optional<CursorImage> cursor =
                    withPointer(c.showsCursor, [&] { read = picture.read(c.sourceRect, composition); });
                first = FirstRead{std::move(read), std::move(cursor), picture.reader().readAt().value_or(asked), composition};
            } else if (const auto geometry = XcbWindowGeometry::of(*connection, c.window)) {
                picture.reader().prepare(geometry->clientRect.size(), 1);
                if (!picture.window(c.window, *geometry)) picture.reader().readRoot(geometry->clientRect);
            }
        } catch (const PlatformError&) {
            // The grabs find the same fault and end the stream with its sentence.
        }
    }
};

ScreenStream::PartShelf::PartShelf() = default;

ScreenStream::PartShelf::~PartShelf()
{
    clear();
}

void ScreenStream::PartShelf::warm(const Configuration& configuration)
{
    Configuration c = normalized(configuration);
    // The warming thread holds no shelf: the shelf ends it.
    c.grabbers.reset();
    std::lock_guard guard(lock_);
    if (!output_ && !c.size.isEmpty()) {
        output_ = std::make_shared<ScreenRecordingOutput>();
        output_->prepare(c.size, c.framesPerSecond, c.queueDepth);
    }
    // A part that records holds the grabber and hands it on when it stops.
    if (kept_ || lent_ || warming_.joinable()) return;
    // Read here: the application's windows belong to this thread.
    const std::optional<XcbOwnWindows::Ids> own =
        c.leavesOutOwnWindows && c.window == 0 ? XcbOwnWindows::application() : std::nullopt;
    warmingDone_ = false;
    warming_ = std::thread([this, c, own] {
        // On a busy machine the first picture's memory takes as long to put in place as the connection takes to
        // set up, which mostly waits for the server: the two go side by side.
        const std::shared_ptr<ImageBufferPool> memory = Grabber::memoryFor(c.queueDepth);
        std::unique_ptr<XcbShmSegment> segment;
        std::thread placing([&c, &memory, &segment] { segment = Grabber::placeAhead(c, *memory); });
        std::shared_ptr<Grabber> grabber;
        try {
            grabber = std::make_shared<Grabber>(std::make_shared<XcbConnection>(c.displayName), c.queueDepth, own, memory);
        } catch (const PlatformError&) {
            // The part connects itself and says why it cannot.
        }
        placing.join();
        if (grabber) grabber->warmUp(c, std::move(segment));
        {
            std::lock_guard guard(lock_);
            if (!kept_ && grabber) kept_ = std::move(grabber);
            warmingDone_ = true;
        }
        warmed_.notify_all();
    });
}

bool ScreenStream::PartShelf::warming()
{
    std::lock_guard guard(lock_);
    return !warmingDone_;
}

void ScreenStream::PartShelf::waitUntilWarm()
{
    std::unique_lock guard(lock_);
    warmed_.wait(guard, [this] { return warmingDone_; });
}

void ScreenStream::PartShelf::clear()
{
    std::thread warming;
    {
        std::lock_guard guard(lock_);
        warming = std::move(warming_);
    }
    if (warming.joinable()) warming.join();
    std::shared_ptr<ScreenRecordingOutput> output;
    std::shared_ptr<ScreenStream> running;
    {
        std::lock_guard guard(lock_);
        output = std::move(output_);
        running = std::move(running_);
    }
    // Outside the lock: the stream gives its grabber back as it stops.
    if (running) {
        running->stopWatchingPresses();
        running->stop();
    }
    std::lock_guard guard(lock_);
    kept_.reset();
}

std::shared_ptr<ScreenStream> ScreenStream::PartShelf::running()
{
    std::lock_guard guard(lock_);
    return running_ && !running_->ended() ? running_ : nullptr;
}

void ScreenStream::PartShelf::keepRunning(std::shared_ptr<ScreenStream> stream)
{
    std::shared_ptr<ScreenStream> earlier;
    {
        std::lock_guard guard(lock_);
        earlier = std::exchange(running_, std::move(stream));
    }
    // One that stopped grabbing on its own: nothing records with it any more.
    if (earlier) {
        earlier->stopWatchingPresses();
        earlier->stop();
    }
}

void ScreenStream::PartShelf::endLeadIn()
{
    std::lock_guard guard(lock_);
    if (running_) running_->endLeadIn();
}

std::shared_ptr<ScreenStream::Grabber> ScreenStream::PartShelf::takeGrabber()
{
    std::thread warming;
    {
        std::lock_guard guard(lock_);
        warming = std::move(warming_);
    }
    if (warming.joinable()) warming.join();
    std::lock_guard guard(lock_);
    lent_ = true;
    return std::exchange(kept_, nullptr);
}

std::shared_ptr<ScreenRecordingOutput> ScreenStream::PartShelf::takeOutput(const Configuration& configuration)
{
    const Configuration c = normalized(configuration);
    std::lock_guard guard(lock_);
    std::shared_ptr<ScreenRecordingOutput> output = std::exchange(output_, nullptr);
    return output && output->preparedFor(c.size, c.framesPerSecond, c.queueDepth) ? output : nullptr;
}

void ScreenStream::PartShelf::giveBack(std::shared_ptr<Grabber> grabber)
{
    std::lock_guard guard(lock_);
    lent_ = false;
    if (!kept_ && grabber && !grabber->lost()) kept_ = std::move(grabber);
}

QString ScreenStream::windowClosedSentence()
{
    return QStringLiteral("The recorded window was closed.");
}

QString ScreenStream::displayGoneSentence()
{
    return QStringLiteral("The recorded display was disconnected.");
}

QString ScreenStream::connectionLostSentence()
{
    return QStringLiteral("The connection to the X display was lost.");
}

ScreenStream::Configuration ScreenStream::normalized(Configuration configuration)
{
    if (configuration.size.isEmpty()) configuration.size = configuration.sourceRect.size();
    const int fps = configuration.framesPerSecond;
    configuration.framesPerSecond = fps == 15 || fps == 24 || fps == 30 || fps == 60 ? fps : 30;
    return configuration;
}

ScreenStream::ScreenStream(Configuration configuration, Handlers handlers)
    : configuration_(normalized(std::move(configuration)))
    , handlers_(std::move(handlers))
{
}

ScreenStream::~ScreenStream()
{
    stop();
}

void ScreenStream::Stretch::endAt(std::chrono::nanoseconds hostTime)
{
    qint64 end = until;
    while (hostTime.count() < end && !until.compare_exchange_weak(end, hostTime.count())) {
    }
    if (output) output->endAt(hostTime);
}

void ScreenStream::addFrameObserver(FrameObserver observer)
{
    if (!first_) first_ = std::make_shared<Stretch>();
    first_->observers.push_back(std::move(observer));
}

void ScreenStream::addRecordingOutput(std::shared_ptr<ScreenRecordingOutput> output)
{
    if (!first_) first_ = std::make_shared<Stretch>();
    first_->output = std::move(output);
}

void ScreenStream::start()
{
    if (thread_.joinable()) return;
    const bool leavesOutOwn = configuration_.leavesOutOwnWindows && configuration_.window == 0;
    std::shared_ptr<Grabber> grabber;
    if (configuration_.grabbers) grabber = configuration_.grabbers->takeGrabber();
    const bool warm = grabber && !grabber->lost();
    if (!warm) {
        grabber = std::make_shared<Grabber>(std::make_shared<XcbConnection>(configuration_.displayName),
                                            configuration_.queueDepth,
                                            leavesOutOwn ? XcbOwnWindows::application() : std::nullopt);
    }
    if (configuration_.size.isEmpty()) throw PlatformError(QStringLiteral("The recording area is unavailable. Choose it again."));

    sound_ = configuration_.sound;
    if (!sound_ && !configuration_.soundLater && (configuration_.capturesAudio || configuration_.captureMicrophone)) {
        sound_ = std::make_shared<media::RecordingSoundSources>(
            configuration_.capturesAudio, configuration_.captureMicrophone, configuration_.streamName,
            [lost = handlers_.soundLost](const media::PulseAudioSource::Loss& loss) {
                if (lost) lost(loss);
            });
        for (const QString& sentence : sound_->open()) {
            if (handlers_.warning) handlers_.warning(sentence);
        }
    }

    if (configuration_.showMouseClicks) {
        try {
            pressWatch_ = X11PointerInput(grabber->connection).watchPresses([this](const PointerPress& press) { clicks_.add(press); });
        } catch (const PlatformError& error) {
            if (handlers_.warning) handlers_.warning(QString::fromUtf8(error.what()));
        }
    }
    stopping_ = false;
    grabbingEnded_ = false;
    drawingEnded_ = false;
    if (first_) {
        first_->handlers = Handlers{handlers_.didStopWithError, handlers_.warning, {}};
        first_->takeSound = configuration_.takeSound;
        first_->overlay = configuration_.overlay;
        first_->from = std::chrono::nanoseconds::min();
        begin(*first_);
        std::lock_guard guard(stretchesLock_);
        stretches_.push_back(first_);
    }
    grabber_ = grabber;
    drawing_ = std::thread([this, memory = grabber->picture.reader().memory()] { draw(memory); });
    thread_ = std::thread([this, grabber, warm] { run(grabber, warm); });
}

void ScreenStream::stop()
{
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
    {
        std::lock_guard guard(grabsLock_);
        grabbingEnded_ = true;
    }
    grabsReady_.notify_one();
    progress_.notify_all();
    // The grabs taken before the end are still drawn and written.
    if (drawing_.joinable()) drawing_.join();
    pressWatch_.reset();
    std::vector<std::shared_ptr<Stretch>> left;
    {
        std::lock_guard guard(stretchesLock_);
        left = stretches_;
    }
    for (const std::shared_ptr<Stretch>& stretch : left) finish(stretch);
    if (sound_) {
        std::lock_guard guard(soundLock_);
        if (std::exchange(hearing_, false)) sound_->detach(this);
    }
    {
        std::lock_guard guard(stretchesLock_);
        leadInFrames_.clear();
        leadInDue_.clear();
        leadInSound_.clear();
    }
    // Sources of the recording stay open for its next part; sources of its own stop here.
    {
        std::lock_guard guard(soundLock_);
        sound_.reset();
    }
    // Nothing grabs any more: the next part of the recording takes the connection on.
    if (configuration_.grabbers) configuration_.grabbers->giveBack(std::exchange(grabber_, nullptr));
}

void ScreenStream::endAt(std::chrono::nanoseconds hostTime)
{
    qint64 end = end_;
    while (hostTime.count() < end && !end_.compare_exchange_weak(end, hostTime.count())) {
    }
    if (first_) first_->endAt(hostTime);
}

std::shared_ptr<ScreenStream::Stretch> ScreenStream::attach(std::shared_ptr<ScreenRecordingOutput> output,
                                                            std::vector<FrameObserver> observers, Handlers handlers,
                                                            std::shared_ptr<media::TakeSound> takeSound, Overlay overlay,
                                                            std::chrono::nanoseconds from)
{
    auto stretch = std::make_shared<Stretch>();
    stretch->overlay = std::move(overlay);
    stretch->output = std::move(output);
    stretch->observers = std::move(observers);
    stretch->handlers = std::move(handlers);
    stretch->takeSound = takeSound ? std::move(takeSound) : configuration_.takeSound;
    stretch->from = std::min(from, hostNow());
    begin(*stretch);
    std::optional<QString> ended;
    {
        std::scoped_lock guard(stretchesLock_, grabsLock_);
        ended = ended_;
        if (!ended) stretches_.push_back(stretch);
        // The sound since its start goes in ahead of what is heard from now on; the output leaves out what
        // precedes its first picture.
        for (const Heard& heard : leadInSound_) {
            if (!ended && stretch->output) stretch->output->appendAudio(heard.track, heard.time, heard.samples);
        }
        // The pictures since its start, ahead of the next grab; no more of them than the queues take at once, spread
        // over the stretch's first moments: the first of them shows its start.
        std::vector<Grabbed> since;
        for (Grabbed& grabbed : leadInFrames_) {
            if (grabbed.readAt >= stretch->from) since.push_back(std::move(grabbed));
        }
        leadInFrames_.clear();
        const size_t taken = ended ? 0 : std::min(since.size(), size_t(std::max(1, configuration_.queueDepth - 1)));
        for (size_t i = 0; i < taken; ++i) leadInDue_.push_back(std::move(since[i * since.size() / taken]));
        delivered_ += qint64(taken);
        leadInWaiting_ = !leadInDue_.empty();
    }
    grabsReady_.notify_one();
    if (ended && stretch->handlers.didStopWithError) stretch->handlers.didStopWithError(*ended);
    return stretch;
}

void ScreenStream::detach(const std::shared_ptr<Stretch>& stretch)
{
    stretch->endAt(hostNow());
    {
        std::unique_lock guard(grabsLock_);
        // Every grab stamped up to the end was handed over once the grabber has gone round after the frame
        // following it; those handed over are then drawn.
        const std::chrono::nanoseconds past(stretch->until.load() + 1'000'000'000LL / configuration_.framesPerSecond);
        progress_.wait(guard, [&] { return grabbingEnded_ || grabberAt_ > past; });
        const qint64 handed = delivered_;
        progress_.wait(guard, [&] { return drawingEnded_ || drawn_ >= handed; });
    }
    finish(stretch);
}

void ScreenStream::endLeadIn()
{
    leadInWanted_ = false;
    std::lock_guard guard(stretchesLock_);
    leadInFrames_.clear();
    leadInSound_.clear();
}

bool ScreenStream::ended() const
{
    std::lock_guard guard(stretchesLock_);
    return ended_.has_value();
}

void ScreenStream::begin(Stretch& stretch)
{
    if (!stretch.output) return;
    std::shared_ptr<media::TakeSound> sound = sound_ && sound_->tracks() > 0 ? stretch.takeSound : nullptr;
    if (sound_ && sound_->tracks() > 0 && !sound) {
        const QFileInfo recorded(stretch.output->path());
        try {
            sound = std::make_shared<media::TakeSound>(
                recorded.dir().filePath(recorded.completeBaseName() + QStringLiteral("-sound.mp4")), sound_->names());
            stretch.ownSound = sound;
        } catch (const PlatformError& error) {
            if (stretch.handlers.warning) stretch.handlers.warning(QString::fromUtf8(error.what()));
        }
    }
    stretch.output->begin(configuration_.size, configuration_.framesPerSecond, sound, configuration_.queueDepth);
    std::lock_guard guard(soundLock_);
    listen();
}

void ScreenStream::hear(std::shared_ptr<media::RecordingSoundSources> sound, std::shared_ptr<media::TakeSound> takeSound)
{
    std::lock_guard guard(soundLock_);
    if (sound_ || !sound || stopping_) return;
    sound_ = std::move(sound);
    if (sound_->tracks() > 0) {
        std::lock_guard stretches(stretchesLock_);
        for (const std::shared_ptr<Stretch>& open : stretches_) {
            if (!open->output || open->takeSound) continue;
            open->takeSound = takeSound;
            open->output->hear(takeSound);
        }
    }
    listen();
}

void ScreenStream::listen()
{
    if (!sound_ || std::exchange(hearing_, true)) return;
    // What the sources hear goes to every stretch still open: each keeps what lies within it. A stream whose parts
    // resume keeps the last of it for a stretch attached late.
    sound_->attach(this, [this](int track, std::chrono::nanoseconds time, std::span<const float> samples) {
        std::lock_guard stretches(stretchesLock_);
        for (const std::shared_ptr<Stretch>& open : stretches_) {
            if (open->output) open->output->appendAudio(track, time, samples);
        }
        if (!keepsLeadIn()) return;
        leadInSound_.push_back(Heard{track, time, std::vector<float>(samples.begin(), samples.end())});
        while (leadInSound_.front().time < time - leadIn) leadInSound_.pop_front();
    });
}

void ScreenStream::finish(const std::shared_ptr<Stretch>& stretch)
{
    {
        std::lock_guard guard(stretchesLock_);
        if (std::find(stretches_.begin(), stretches_.end(), stretch) == stretches_.end()) return;
    }
    // The sound of its moments that the server still hands over late: it goes to the stretches still open, so
    // this one stays among them until that sound has come. It takes no frames after its end meanwhile.
    if (stretch->output) stretch->output->waitForSound();
    {
        std::lock_guard guard(stretchesLock_);
        const auto found = std::find(stretches_.begin(), stretches_.end(), stretch);
        if (found == stretches_.end()) return;
        stretches_.erase(found);
    }
    if (!stretch->output) return;
    stretch->output->end();
    // Sound of the stream's own ends with it; a take's goes on in its next part.
    if (stretch->ownSound) {
        try {
            stretch->ownSound->finish();
        } catch (const std::exception& error) {
            if (stretch->handlers.warning) stretch->handlers.warning(QString::fromUtf8(error.what()));
        }
    }
}

void ScreenStream::endedOnItsOwn(const QString& sentence)
{
    std::vector<std::shared_ptr<Stretch>> told;
    {
        std::lock_guard guard(stretchesLock_);
        ended_ = sentence;
        told = stretches_;
    }
    for (const std::shared_ptr<Stretch>& stretch : told) {
        if (stretch->handlers.didStopWithError) stretch->handlers.didStopWithError(sentence);
    }
}

ScreenStream::Room ScreenStream::room(std::chrono::nanoseconds now) const
{
    std::lock_guard guard(stretchesLock_);
    Room room = Room::none;
    for (const std::shared_ptr<Stretch>& stretch : stretches_) {
        // A stretch that ended before its first frame still takes one.
        if (stretch->until.load() < now.count() && stretch->framed) continue;
        if (stretch->output && !stretch->output->hasRoom()) return Room::full;
        room = Room::some;
    }
    return room;
}

void ScreenStream::stopWatchingPresses()
{
    pressWatch_.reset();
}

void ScreenStream::deliver(Grabbed grabbed)
{
    {
        std::lock_guard guard(grabsLock_);
        if (grabs_.size() >= size_t(std::max(1, configuration_.queueDepth))) {
            ++undrawn_;
            return;
        }
        grabs_.push_back(std::move(grabbed));
        ++delivered_;
    }
    grabsReady_.notify_one();
}

void ScreenStream::draw(std::shared_ptr<ImageBufferPool> memory)
{
    // Paused after a stretch recorded: the memory kept free is what the lead-in's grabs take.
    bool recorded = false;
    bool lean = false;
    for (;;) {
        std::optional<Grabbed> next;
        {
            std::unique_lock guard(grabsLock_);
            grabsReady_.wait(guard, [this] { return grabbingEnded_ || leadInWaiting_ || !grabs_.empty(); });
            if (grabs_.empty() && !leadInWaiting_) {
                drawingEnded_ = true;
                guard.unlock();
                progress_.notify_all();
                return;
            }
            leadInWaiting_ = false;
            if (!grabs_.empty()) {
                next = std::move(grabs_.front());
                grabs_.pop_front();
            }
        }
        // The lead-in a stretch took goes before this grab, which is later; a grab no stretch takes is kept for
        // the next.
        std::vector<std::pair<Grabbed, std::vector<std::shared_ptr<Stretch>>>> work;
        QSize kept;
        {
            std::lock_guard guard(stretchesLock_);
            for (Grabbed& due : std::exchange(leadInDue_, {})) {
                std::vector<std::shared_ptr<Stretch>> targets = targetsOf(due);
                work.emplace_back(std::move(due), std::move(targets));
            }
            if (next) {
                std::vector<std::shared_ptr<Stretch>> targets = targetsOf(*next);
                if (targets.empty() && keepsLeadIn()) {
                    kept = next->picture.size();
                    keepForLeadIn(*std::move(next));
                } else {
                    work.emplace_back(*std::move(next), std::move(targets));
                }
            }
        }
        const auto drawn = [this] {
            {
                std::lock_guard guard(grabsLock_);
                ++drawn_;
            }
            progress_.notify_all();
        };
        if (kept.isValid()) {
            // The lead-in holds its grabs' memory: the next grabs find theirs in place all the same.
            if (memory) {
                if (recorded && !std::exchange(lean, true)) memory->keepAtMost(spareGrabs);
                memory->prepareAhead(kept, spareGrabs);
            }
            drawn();
        }
        for (auto& [grabbed, targets] : work) {
            if (!targets.empty()) recorded = true;
            if (memory && !targets.empty() && std::exchange(lean, false)) memory->keepAtMost(std::numeric_limits<size_t>::max());
            paint(std::move(grabbed), targets, memory.get());
            drawn();
        }
    }
}

std::vector<std::shared_ptr<ScreenStream::Stretch>> ScreenStream::targetsOf(const Grabbed& grabbed) const
{
    std::vector<std::shared_ptr<Stretch>> targets;
    for (const std::shared_ptr<Stretch>& stretch : stretches_) {
        if (grabbed.readAt >= stretch->from && (grabbed.time.count() <= stretch->until.load() || !stretch->framed)) {
            targets.push_back(stretch);
        }
    }
    return targets;
}

void ScreenStream::keepForLeadIn(Grabbed grabbed)
{
    const auto bytes = [](const Grabbed& kept) { return size_t(kept.picture.sizeInBytes()); };
    const size_t each = std::max<size_t>(1, bytes(grabbed));
    const size_t most = std::max<size_t>(1, leadInBytes / each);
    const std::chrono::nanoseconds since = grabbed.readAt - leadIn;
    leadInFrames_.push_back(std::move(grabbed));
    while (leadInFrames_.size() > most || leadInFrames_.front().readAt < since) leadInFrames_.pop_front();
}

void ScreenStream::paint(Grabbed grabbed, const std::vector<std::shared_ptr<Stretch>>& targets, ImageBufferPool* memory)
{
    if (targets.empty()) return;
    const Configuration& c = configuration_;
    // Free memory for the grabs due next, made on the pool's thread: the grabs behind this one are not held up.
    if (memory) memory->prepareAhead(grabbed.picture.size(), spareGrabs);
    if (grabbed.cursor) grabbed.cursor->paint(grabbed.picture, grabbed.origin);
    if (c.showMouseClicks) clicks_.draw(grabbed.picture, grabbed.origin, std::chrono::duration<double>(grabbed.time).count());
    QImage picture = letterboxed(grabbed.picture, c.size);
    grabbed.picture = QImage();
    // Each stretch draws its own overlay (a part's camera) over the picture; the last one takes the picture
    // itself, so a frame recorded into one part is never copied.
    for (size_t i = 0; i < targets.size(); ++i) {
        Stretch& stretch = *targets[i];
        QImage shown = i + 1 == targets.size() ? std::move(picture) : picture;
        if (stretch.overlay) stretch.overlay(shown, grabbed.time);
        if (!stretch.framed) stretch.firstFrame = grabbed.time.count();
        stretch.framed = true;
        for (const FrameObserver& observer : stretch.observers) observer(grabbed.time);
        if (stretch.output) stretch.output->appendFrame(std::move(shown), grabbed.time);
    }
}

void ScreenStream::run(std::shared_ptr<Grabber> grabber, bool warm)
{
    const Configuration& c = configuration_;
    XcbConnection& x = *grabber->connection;
    // Each grab is due at its deadline: ahead of the converting and encoding threads, and of other programs'
    // long-running work.
    ThreadScheduling::wakePromptly(grabSlice);
    // A grabber handed on by the part before, or warmed up ahead, has read the screen already.
    if (!warm) grabber->warmUp(c);
    // The warm-up's read is the first frame, when it is recent and left out what the frames leave out now.
    std::optional<Grabber::FirstRead> first =
        grabber->takeFirst(c.composition ? *c.composition() : ScreenComposition());
    if (first && FramePacer::Clock::now() - first->readAt > leadIn) first.reset();
    // The deadlines count from the first frame, so the frames after it stay whole frame intervals from it.
    FramePacer pacer(c.framesPerSecond, first ? first->readAt : FramePacer::Clock::now());
    if (first && !stopping_ && hostNow().count() <= end_) {
        const QPoint origin = c.sourceRect.topLeft();
        if (c.filter) c.filter(first->picture, origin);
        ++grabbed_;
        const auto readAt = std::chrono::duration_cast<std::chrono::nanoseconds>(first->readAt.time_since_epoch());
        deliver(Grabbed{std::move(first->picture), origin, std::move(first->cursor), readAt, readAt});
        // Nothing grabbed since: the deadlines passed meanwhile are not missed ones.
        pacer.advance(FramePacer::Clock::now());
    }
    // Once a stretch has recorded, the lead-in's grabs of a pause are at least this many frames apart, and the next
    // is due at `leadInTick`; before the first stretch every frame is kept.
    const qint64 leadInStride = std::max<qint64>(1, qint64(c.framesPerSecond) * leadInSpacing.count() / 1000);
    qint64 leadInTick = 0;
    bool recorded = false;
    // Frames are grabbed from the first deadline on, the converter warm or not (a busy machine may still be
    // warming it up): they wait in its queue, so a warm-up shorter than the queue lasts costs no frame.
    QString ended;
    while (!stopping_ && hostNow().count() <= end_) {
        {
            std::lock_guard guard(grabsLock_);
            grabberAt_ = hostNow();
        }
        progress_.notify_all();
        // A broken connection answers nothing; a shared-memory read would keep showing the last picture.
        if (grabber->lost()) {
            ended = connectionLostSentence();
            break;
        }
        const Room room = this->room(hostNow());
        // Paused: nothing is grabbed but, now and then, the lead-in of a resume, and no deadline is missed.
        if (room == Room::none) {
            if (!keepsLeadIn() || pacer.tick() < leadInTick) {
                pacer.advance(FramePacer::Clock::now());
                pacer.sleep();
                continue;
            }
        } else {
            recorded = true;
            leadInTick = 0;
        }
        // A frame the writer has no room for is not grabbed: a busy encoder costs the grab nothing.
        if (room == Room::full) {
            ++undrawn_;
            missed_ += pacer.advance(FramePacer::Clock::now());
            pacer.sleep();
            continue;
        }
        const FramePacer::Clock::time_point asked = FramePacer::Clock::now();
        QImage picture;
        QPoint origin;
        std::optional<CursorImage> cursor = grabber->withPointer(c.showsCursor, [&] {
            try {
                if (c.window != 0) {
                    const auto geometry = XcbWindowGeometry::of(x, c.window);
                    if (!geometry) {
                        ended = grabber->lost() ? connectionLostSentence() : windowClosedSentence();
                        return;
                    }
                    origin = geometry->clientRect.topLeft();
                    // A redirected window keeps its pixels covered or not; otherwise its place on the screen is read.
                    auto own = grabber->picture.window(c.window, *geometry);
                    picture = own ? *std::move(own) : grabber->picture.reader().readRoot(geometry->clientRect);
                } else {
                    if (pacer.tick() % c.framesPerSecond == 0 && !displayPresent(x, c.sourceRect)) {
                        ended = grabber->lost() ? connectionLostSentence() : displayGoneSentence();
                        return;
                    }
                    origin = c.sourceRect.topLeft();
                    picture = grabber->picture.read(c.sourceRect, c.composition ? *c.composition() : ScreenComposition());
                    if (c.filter) c.filter(picture, origin);
                }
            } catch (const PlatformError& error) {
                if (grabber->lost()) {
                    ended = connectionLostSentence();
                } else if (c.window == 0) {
                    ended = QString::fromUtf8(error.what());
                }
                // A window that is being unmapped or resized has no pixels for a moment: that tick goes without.
            }
        });
        if (!ended.isEmpty()) break;
        if (grabber->lost()) {
            ended = connectionLostSentence();
            break;
        }
        // A grab that completed after the end may show what came after it.
        if (hostNow().count() > end_) break;
        if (!picture.isNull()) {
            ++grabbed_;
            // A frame's time is the latest deadline before the server read its pixels (a busy server reads them
            // well after they were asked for; where its clock is unknown, the asking stands): frames stay whole
            // frame intervals apart, which players need to keep them apart, and a late grab keeps the slot it
            // shows. The recording output keeps the first of two grabs in one slot.
            const FramePacer::Clock::time_point read = grabber->picture.reader().readAt().value_or(asked);
            const std::chrono::nanoseconds time =
                std::chrono::duration_cast<std::chrono::nanoseconds>(pacer.deadlineBefore(read).time_since_epoch());
            deliver(Grabbed{std::move(picture), origin, std::move(cursor), time,
                            std::chrono::duration_cast<std::chrono::nanoseconds>(read.time_since_epoch())});
        }
        if (room == Room::none && recorded) {
            // A grab the server takes long over (a very large screen) keeps it busy a quarter of the pause at most.
            const double took = std::chrono::duration<double>(FramePacer::Clock::now() - asked).count();
            leadInTick = pacer.tick() + std::max(leadInStride, qint64(leadInDuty * took * c.framesPerSecond));
        }
        missed_ += pacer.advance(FramePacer::Clock::now());
        pacer.sleep();
    }
    {
        std::lock_guard guard(grabsLock_);
        grabbingEnded_ = true;
    }
    progress_.notify_all();
    grabsReady_.notify_one();
    if (!ended.isEmpty()) {
        endedOnItsOwn(ended);
        return;
    }
    // A grab thread held up past the end (a busy machine) leaves the deadlines before it without a frame:
    // they are missed like any other, so every tick of the recording is counted.
    const auto last = FramePacer::Clock::time_point(std::chrono::duration_cast<FramePacer::Clock::duration>(
        std::min(hostNow(), std::chrono::nanoseconds(end_.load()))));
    missed_ += pacer.due(last);
}

} // namespace vesk
