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
    std::shared_ptr<XcbConnection> connection;
    XcbScreenPicture picture;
    XcbScreenCursor pointer;

    // `memory`: where the pictures come from, made ahead (see placeAhead); none makes it here.
    Grabber(std::shared_ptr<XcbConnection> x, int queueDepth, std::optional<XcbOwnWindows::Ids> own,
            std::shared_ptr<ImageBufferPool> memory = nullptr)
        : connection(x)
        , picture(x, true, XcbScreenPicture::Redirection::whenNeeded)
        , pointer(x)
    {
        if (own) picture.leaveOutOwnWindows(*own);
        picture.reader().reuseMemory(memory ? std::move(memory) : memoryFor(queueDepth));
    }
    bool lost() const { return xcb_connection_has_error(connection->get()) != 0; }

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
    // The server's first read costs it far more than later ones: that one is made here too, and thrown away.
    void warmUp(const Configuration& c, std::unique_ptr<XcbShmSegment> segment = nullptr)
    {
        try {
            if (c.window == 0) {
                picture.reader().prepare(c.sourceRect.size(), 1, std::move(segment));
                picture.read(c.sourceRect, c.composition ? *c.composition() : ScreenComposition());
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
    {
        std::lock_guard guard(lock_);
        kept_.reset();
        output = std::move(output_);
    }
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

void ScreenStream::addFrameObserver(FrameObserver observer)
{
    observers_.push_back(std::move(observer));
}

void ScreenStream::addRecordingOutput(std::shared_ptr<ScreenRecordingOutput> output)
{
    output_ = std::move(output);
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
    if (!sound_ && (configuration_.capturesAudio || configuration_.captureMicrophone)) {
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
    if (output_) {
        takeSound_ = sound_ && sound_->tracks() > 0 ? configuration_.takeSound : nullptr;
        if (sound_ && sound_->tracks() > 0 && !takeSound_) {
            const QFileInfo recorded(output_->path());
            try {
                takeSound_ = std::make_shared<media::TakeSound>(
                    recorded.dir().filePath(recorded.completeBaseName() + QStringLiteral("-sound.mp4")), sound_->names());
            } catch (const PlatformError& error) {
                if (handlers_.warning) handlers_.warning(QString::fromUtf8(error.what()));
            }
        }
        output_->begin(configuration_.size, configuration_.framesPerSecond, takeSound_, configuration_.queueDepth);
        if (sound_) {
            sound_->attach(this, [output = output_](int track, std::chrono::nanoseconds time, std::span<const float> samples) {
                output->appendAudio(track, time, samples);
            });
        }
    }
    stopping_ = false;
    grabbingEnded_ = false;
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
    // The grabs taken before the end are still drawn and written.
    if (drawing_.joinable()) drawing_.join();
    pressWatch_.reset();
    if (output_) output_->waitForSound();
    // Sources of the recording stay open for its next part; sources of its own stop here.
    if (sound_) sound_->detach(this);
    sound_.reset();
    if (output_) output_->end();
    // Sound of the stream's own ends with it; a take's goes on in its next part.
    const std::shared_ptr<media::TakeSound> own = std::exchange(takeSound_, nullptr);
    if (own && own != configuration_.takeSound) {
        try {
            own->finish();
        } catch (const std::exception& error) {
            if (handlers_.warning) handlers_.warning(QString::fromUtf8(error.what()));
        }
    }
    // Nothing grabs any more: the next part of the recording takes the connection on.
    if (configuration_.grabbers) configuration_.grabbers->giveBack(std::exchange(grabber_, nullptr));
}

void ScreenStream::endAt(std::chrono::nanoseconds hostTime)
{
    qint64 end = end_;
    while (hostTime.count() < end && !end_.compare_exchange_weak(end, hostTime.count())) {
    }
    if (output_) output_->endAt(hostTime);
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
    }
    grabsReady_.notify_one();
}

void ScreenStream::draw(std::shared_ptr<ImageBufferPool> memory)
{
    const Configuration& c = configuration_;
    for (;;) {
        Grabbed grabbed;
        {
            std::unique_lock guard(grabsLock_);
            grabsReady_.wait(guard, [this] { return grabbingEnded_ || !grabs_.empty(); });
            if (grabs_.empty()) return;
            grabbed = std::move(grabs_.front());
            grabs_.pop_front();
        }
        // Free memory for the grabs due next, made on the pool's thread: the grabs behind this one are not held up.
        if (memory) memory->prepareAhead(grabbed.picture.size(), spareGrabs);
        if (grabbed.cursor) grabbed.cursor->paint(grabbed.picture, grabbed.origin);
        if (c.showMouseClicks) clicks_.draw(grabbed.picture, grabbed.origin, std::chrono::duration<double>(grabbed.time).count());
        QImage picture = letterboxed(grabbed.picture, c.size);
        grabbed.picture = QImage();
        if (c.overlay) c.overlay(picture, grabbed.time);
        for (const FrameObserver& observer : observers_) observer(grabbed.time);
        if (output_) output_->appendFrame(std::move(picture), grabbed.time);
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
    FramePacer pacer(c.framesPerSecond, FramePacer::Clock::now());
    // Frames are grabbed from the first deadline on, the converter warm or not (a busy machine may still be
    // warming it up): they wait in its queue, so a warm-up shorter than the queue lasts costs no frame.
    QString ended;
    while (!stopping_ && hostNow().count() <= end_) {
        // A broken connection answers nothing; a shared-memory read would keep showing the last picture.
        if (grabber->lost()) {
            ended = connectionLostSentence();
            break;
        }
        // A frame the writer has no room for is not grabbed: a busy encoder costs the grab nothing.
        if (output_ && !output_->hasRoom()) {
            ++undrawn_;
            missed_ += pacer.advance(FramePacer::Clock::now());
            pacer.sleep();
            continue;
        }
        const FramePacer::Clock::time_point asked = FramePacer::Clock::now();
        // Asked along with the grab: one wait on the server for both.
        auto pointerQuestion = c.showsCursor ? grabber->pointer.ask() : std::nullopt;
        const auto unanswered = qScopeGuard([&] {
            if (pointerQuestion) grabber->pointer.forget(*pointerQuestion);
        });
        QImage picture;
        QPoint origin;
        try {
            if (c.window != 0) {
                const auto geometry = XcbWindowGeometry::of(x, c.window);
                if (!geometry) {
                    ended = grabber->lost() ? connectionLostSentence() : windowClosedSentence();
                    break;
                }
                origin = geometry->clientRect.topLeft();
                // A redirected window keeps its pixels covered or not; otherwise its place on the screen is read.
                auto own = grabber->picture.window(c.window, *geometry);
                picture = own ? *std::move(own) : grabber->picture.reader().readRoot(geometry->clientRect);
            } else {
                if (pacer.tick() % c.framesPerSecond == 0 && !displayPresent(x, c.sourceRect)) {
                    ended = grabber->lost() ? connectionLostSentence() : displayGoneSentence();
                    break;
                }
                origin = c.sourceRect.topLeft();
                picture = grabber->picture.read(c.sourceRect, c.composition ? *c.composition() : ScreenComposition());
                if (c.filter) c.filter(picture, origin);
            }
        } catch (const PlatformError& error) {
            if (grabber->lost()) {
                ended = connectionLostSentence();
                break;
            }
            // A window that is being unmapped or resized has no pixels for a moment: that tick goes without.
            if (c.window == 0) {
                ended = QString::fromUtf8(error.what());
                break;
            }
        }
        std::optional<CursorImage> cursor =
            pointerQuestion ? grabber->pointer.answer(*std::exchange(pointerQuestion, std::nullopt)) : std::nullopt;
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
            const std::chrono::nanoseconds time = std::chrono::duration_cast<std::chrono::nanoseconds>(
                pacer.deadlineBefore(grabber->picture.reader().readAt().value_or(asked)).time_since_epoch());
            deliver(Grabbed{std::move(picture), origin, std::move(cursor), time});
        }
        missed_ += pacer.advance(FramePacer::Clock::now());
        pacer.sleep();
    }
    if (!ended.isEmpty()) {
        if (handlers_.didStopWithError) handlers_.didStopWithError(ended);
        return;
    }
    // A grab thread held up past the end (a busy machine) leaves the deadlines before it without a frame:
    // they are missed like any other, so every tick of the recording is counted.
    const auto last = FramePacer::Clock::time_point(std::chrono::duration_cast<FramePacer::Clock::duration>(
        std::min(hostNow(), std::chrono::nanoseconds(end_.load()))));
    missed_ += pacer.due(last);
}

} // namespace vesk
