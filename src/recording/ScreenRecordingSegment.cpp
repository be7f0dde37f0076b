/*
 * Runs one part from its first picture to a checked file, or to nothing at all when cancelled.
 * start() brings up camera and screen stream together and waits on started_; the stream's reports
 * arrive on its own threads, are queued to the main thread and resolve started_ and ended_ there.
 * finish() stops the capture, waits on ended_, validates the video and derives the cursor file
 * from it. cancel() resolves both signals itself, so a waiting start() or finish() wakes, and
 * deletes the files once they are no longer being written. Trouble that leaves the video usable
 * becomes a warning on the part instead of an error.
 */
#include "recording/ScreenRecordingSegment.h"

#include "library/InBackground.h"
#include "library/CancellationError.h"
#include "library/Files.h"
#include "library/UuidText.h"
#include "library/VeskError.h"
#include "platform/PlatformError.h"
#include "platform/media/Asset.h"
#include "platform/screen/ScreenRecordingStream.h"
#include "recording/RecordingAssembly.h"
#include "recording/RecordingPartNote.h"
#include "recording/capture/RecordingPointerCapture.h"
#include "recording/capture/RecordingPointerStore.h"
#include "recording/capture/ScreenRecordingClock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>

#include <cmath>

namespace vesk {

namespace {

std::exception_ptr segmentCancellation()
{
    return std::make_exception_ptr(CancellationError());
}

} // namespace

ScreenRecordingSegment::Services ScreenRecordingSegment::platformServices()
{
    return Services{&ScreenRecordingStream::make, &CameraRecording::make, nullptr, RecordingSignal::defaultTimeout};
}

// Creates the segment under a shared pointer, which start(), finish() and cancel() depend on: they
// call shared_from_this(), and that throws for an object no shared pointer owns.
std::shared_ptr<ScreenRecordingSegment> ScreenRecordingSegment::make(ScreenStream::Configuration configuration,
                                                                     const QString& directory,
                                                                     std::optional<QString> cameraDevice,
                                                                     CameraOverlayOptions cameraOptions,
                                                                     std::optional<RecordingPointerTarget> pointerTarget,
                                                                     bool pointerClicks, Services services)
{
    return std::make_shared<ScreenRecordingSegment>(std::move(configuration), directory, std::move(cameraDevice), cameraOptions,
                                                    std::move(pointerTarget), pointerClicks, std::move(services));
}

// The file name carries a fresh UUID, so parts in one folder do not overwrite each other. started_
// and ended_ read their timeout from services_, which works because services_ is declared before
// them in the class.
ScreenRecordingSegment::ScreenRecordingSegment(ScreenStream::Configuration configuration, const QString& directory,
                                               std::optional<QString> cameraDevice, CameraOverlayOptions cameraOptions,
                                               std::optional<RecordingPointerTarget> pointerTarget, bool pointerClicks,
                                               Services services)
    : configuration_(std::move(configuration))
    , url_(QDir(directory).filePath(QStringLiteral("part-%1.mp4").arg(newUuidText())))
    , cameraDevice_(std::move(cameraDevice))
    , cameraOptions_(cameraOptions)
    , pointerTarget_(std::move(pointerTarget))
    , pointerClicks_(pointerClicks)
    , services_(std::move(services))
    , started_(services_.signalTimeout)
    , ended_(services_.signalTimeout)
{
    // Makers left empty fall back to the platform's, so a caller may replace just one of them and
    // the code below can call both unchecked.
    if (!services_.stream) services_.stream = &ScreenRecordingStream::make;
    if (!services_.camera) services_.camera = &CameraRecording::make;
}

// Defined here, where RecordingPointerCapture is a complete type: the header only declares it, and
// a unique_ptr cannot delete an incomplete type.
ScreenRecordingSegment::~ScreenRecordingSegment() = default;

QString ScreenRecordingSegment::cursorLimitSentence()
{
    return QStringLiteral("Recording stopped at the cursor-data limit. Your video and cursor data have been saved.");
}

// Ends in a colon and a space because finishing() appends the description of the error to it.
QString ScreenRecordingSegment::cursorLostPrefix()
{
    return QStringLiteral("The source video was saved, but its cursor data could not be saved. This part has no cursor: ");
}

// Starting

QCoro::Task<> ScreenRecordingSegment::start()
{
    // Lives in the coroutine's frame, so the segment outlasts the waits below even if the caller
    // lets go of it.
    const std::shared_ptr<ScreenRecordingSegment> self = shared_from_this();
    if (cancelled_) throw CancellationError();
    // Written before camera and stream exist, so a crash during their start already finds the
    // note. It also sets began_.
    writePartNote();
    // The camera starts while the screen does: the pictures are recorded from the part's start, with the camera's
    // drawn in from its first.
    std::optional<QCoro::Task<>> cameraStarting;
    if (cameraDevice_) {
        // Weak, because the segment owns the camera and the camera holds this callback: a strong
        // pointer would keep both alive for good.
        const std::weak_ptr<ScreenRecordingSegment> weak = weak_from_this();
        CameraRecording::Failed failed = [weak](const QUuid& id, std::exception_ptr error) {
            if (const auto segment = weak.lock()) segment->cameraFailed(id, std::move(error));
        };
        camera_ = services_.camera(cameraOptions_, pictureSize(), std::move(failed));
        // A QCoro task runs as soon as it is called, so the camera is already starting here; the
        // task is stored to be awaited after the screen.
        cameraStarting.emplace(camera_->start(*cameraDevice_));
    }
    // The screen's error is held back instead of thrown at once, so that the camera's start is
    // still awaited. If both fail, the screen's error is the one reported.
    std::exception_ptr error;
    try {
        QCoro::Task<> capturing = startScreen();
        co_await capturing;
    } catch (...) {
        error = std::current_exception();
    }
    if (cameraStarting) {
        try {
            co_await std::move(*cameraStarting);
        } catch (...) {
            if (!error) error = std::current_exception();
        }
    }
    // A failed start leaves stream_ and camera_ in place; cancel() is what stops them and removes
    // the part's files.
    if (error) std::rethrow_exception(error);
    // The pictures are on their way to the disk: the part records, whenever its sound comes.
    if (cancelled_) throw CancellationError();
}

QCoro::Task<> ScreenRecordingSegment::startScreen()
{
    // An empty allocation whose address serves as the stream's name. It must be stored before
    // streamEvents() is called below, which copies it into the reports.
    const auto identity = std::make_shared<char>();
    streamIdentity_ = identity;
    // A copy, so that the overlay and the camera it holds go to the stream alone. configuration_
    // outlives clearPlatformFields() and would otherwise keep the camera alive.
    ScreenStream::Configuration configuration = configuration_;
    if (const std::shared_ptr<CameraRecording> camera = camera_) {
        configuration.overlay = [camera](QImage& picture, std::chrono::nanoseconds time) { camera->draw(picture, time); };
    }
    std::unique_ptr<RecordingStream> stream = services_.stream(configuration, url_, streamEvents());
    // The clock takes the pictures' host times in seconds, so 1,500,000,000 ns becomes 1.5. It is
    // attached before the capture starts, as the first picture's time is the zero the cursor
    // samples are placed against.
    if (pointerTarget_) {
        auto clock = std::make_shared<ScreenRecordingClock>();
        stream->addFrameObserver([clock](std::chrono::nanoseconds time) {
            clock->frameDelivered(std::chrono::duration<double>(time).count());
        });
        screenClock_ = clock;
    }
    stream_ = std::move(stream);
    // Times told before the stream existed were only stored; they are handed over now, ahead of
    // the first picture.
    if (beginAt_) stream_->beginAt(*beginAt_);
    if (endAt_) stream_->endAt(*endAt_);

    if (pointerTarget_) {
        pointer_ = std::make_unique<RecordingPointerCapture>(*pointerTarget_, QSizeF(pictureSize()), pointerClicks_,
                                                             services_.pointerInput);
        // The capture belongs to the segment, so its callback holds the segment weakly to avoid a
        // cycle.
        const std::weak_ptr<ScreenRecordingSegment> weak = weak_from_this();
        pointer_->limitReached = [weak] {
            if (const auto segment = weak.lock()) segment->reportFailure();
        };
        pointer_->start();
    }

    // A local share of the stream: finish() or cancel() may clear stream_ while this coroutine is
    // suspended.
    const std::shared_ptr<RecordingStream> running = stream_;
    QCoro::Task<> capturing = running->startCapture();
    co_await capturing;
    // A started capture is not yet a recording one. started_ resolves when the stream reports that
    // it records, or with an error when it fails, stops or is cancelled.
    QCoro::Task<> waiting = started_.wait();
    co_await waiting;
}

// Gives the part its sound after the fact, and returns false when the part cannot take it: it is
// finishing, its end is set, it already has sound, or there is none to take.
bool ScreenRecordingSegment::hear(std::shared_ptr<media::RecordingSoundSources> sources,
                                  std::shared_ptr<media::TakeSound> takeSound)
{
    // The part's pictures end where it was told to: sound from now on is the next part's.
    if (finishing_ || endAt_ || configuration_.takeSound || !takeSound) return false;
    // Kept in the configuration even when no stream exists yet, so a stream made later starts with
    // the sound. finishing() also reads the take's sound from here.
    configuration_.sound = sources;
    configuration_.takeSound = takeSound;
    if (stream_) stream_->hear(std::move(sources), std::move(takeSound));
    // A crash from here on finds the part's sound by its note, silent before now.
    if (began_) {
        // Read from the same steady clock as began_, so the difference is the silent stretch:
        // began at 5.0 s and heard at 7.5 s means 2.5 s without sound. Before start() began_ is
        // empty, heard_ stays 0 and start() writes the note itself.
        heard_ = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
        writePartNote();
    }
    return true;
}

void ScreenRecordingSegment::writePartNote()
{
    const QString sound = configuration_.takeSound ? QFileInfo(configuration_.takeSound->path()).fileName() : QString();
    // Sound chosen but not come: a crash before it comes leaves pictures without it, which is said.
    const bool soundAwaited = configuration_.soundLater && !configuration_.takeSound;
    // Set by the first write only. The second write, after the sound came, must keep the part's
    // original beginning.
    if (!began_) began_ = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
    try {
        RecordingPartNote::write(url_, {sound, *began_, soundAwaited, take_, heard_});
    } catch (const std::exception&) {
        // Only a crash needs the note: the part records on without it.
    }
}

// A configured size that is empty, meaning a width or height of zero or less, gives way to the
// source's: 0x0 with a 1280x720 source rectangle yields 1280x720. Camera and cursor both use this
// size, so they agree on the picture.
QSize ScreenRecordingSegment::pictureSize() const
{
    return configuration_.size.isEmpty() ? configuration_.sourceRect.size() : configuration_.size;
}

// Reports of the stream and the camera

RecordingStream::Events ScreenRecordingSegment::streamEvents()
{
    // The stream keeps these callbacks and the segment keeps the stream, so the segment is held
    // weakly. The identity is held strongly, so its address cannot be reused while a report is
    // under way.
    const std::weak_ptr<ScreenRecordingSegment> weak = weak_from_this();
    const std::shared_ptr<void> identity = streamIdentity_;
    // Each report comes on a thread of the stream and is handled on the main thread.
    const auto post = [weak, identity](std::function<void(ScreenRecordingSegment&)> body) {
        // Queued even when the caller is on the main thread, so a report is not handled in the
        // middle of another step of the segment.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [weak, identity, body = std::move(body)] {
                if (const auto segment = weak.lock()) segment->onStreamEvent(identity, body);
            },
            Qt::QueuedConnection);
    };
    RecordingStream::Events events;
    events.didStartRecording = [post] { post([](ScreenRecordingSegment& s) { s.started_.resolve(); }); };
    events.didFinishRecording = [post] {
        post([](ScreenRecordingSegment& s) {
            s.ended_.resolve();
            // The file ended without being asked to.
            if (!s.finishing_) s.reportFailure();
        });
    };
    events.didFailRecording = [post](const QString& sentence) {
        post([sentence](ScreenRecordingSegment& s) { s.streamFailed(sentence); });
    };
    events.didStopWithError = [post](const QString& sentence) {
        post([sentence](ScreenRecordingSegment& s) { s.streamStopped(sentence); });
    };
    // A sentence the stream repeats is kept once, so the part's warning does not repeat it.
    events.warning = [post](const QString& sentence) {
        post([sentence](ScreenRecordingSegment& s) {
            if (!s.streamWarnings_.contains(sentence)) s.streamWarnings_.append(sentence);
        });
    };
    return events;
}

// Reports still in the queue when the part has been cleared find stream_ null and are dropped, so
// a part that is done no longer signals a failure.
void ScreenRecordingSegment::onStreamEvent(const std::shared_ptr<void>& identity,
                                           std::function<void(ScreenRecordingSegment&)> body)
{
    if (!stream_ || identity != streamIdentity_) return;
    body(*this);
}

// The file itself is lost here, so ended_ gets the error too and finish() throws it. Compare
// streamStopped(), which leaves ended_ open.
void ScreenRecordingSegment::streamFailed(const QString& sentence)
{
    const auto error = std::make_exception_ptr(PlatformError(sentence));
    started_.resolve(error);
    ended_.resolve(error);
    reportFailure();
}

void ScreenRecordingSegment::streamStopped(const QString& sentence)
{
    // Grabbing ended (the recorded window closed, the display went away), but the output still completes the
    // file when the part finishes: the part is kept, with the reason in its warning.
    started_.resolve(std::make_exception_ptr(PlatformError(sentence)));
    if (!streamWarnings_.contains(sentence)) streamWarnings_.append(sentence);
    reportFailure();
}

// Ignores a report that comes after the camera was cleared, from a camera other than the current
// one, or during a cancel. The error does not fail the part: finishing() turns it into a warning.
void ScreenRecordingSegment::cameraFailed(const QUuid& id, std::exception_ptr error)
{
    if (!camera_ || camera_->id() != id || cancelled_) return;
    cameraError_ = std::move(error);
    reportFailure();
}

// The handler is copied before it is called because it may lead to cancel(), which sets
// failureHandler to null; without the copy the function would be destroyed while it runs.
void ScreenRecordingSegment::reportFailure() const
{
    // Read at the moment of the call: the session may have taken it away.
    const std::function<void()> handler = failureHandler;
    if (handler) handler();
}

// Finishing

void ScreenRecordingSegment::beginAt(std::chrono::nanoseconds hostTime)
{
    // Only stored: startScreen() passes it to the stream it makes, so it has to be told before
    // start().
    beginAt_ = hostTime;
}

void ScreenRecordingSegment::endAt(std::chrono::nanoseconds hostTime)
{
    if (finishing_) return;
    // The earliest time wins: told 12 s and then 10 s it holds 10 s, and a later 15 s does not
    // move it. Once it is set, hear() turns sound away.
    endAt_ = std::min(endAt_.value_or(hostTime), hostTime);
    if (stream_) stream_->endAt(hostTime);
}

QCoro::Task<RecordingPart> ScreenRecordingSegment::finish()
{
    const std::shared_ptr<ScreenRecordingSegment> self = shared_from_this();
    if (!finishRun_) {
        // Set before any step of the finish runs, so the stream's report that the file ended is
        // taken as expected and not as a failure.
        finishing_ = true;
        finishRun_ = std::make_shared<FinishRun>();
        // The returned task is not awaited: it runs on by itself, and its outcome is left in the
        // shared run for this caller and later ones.
        runFinish(self, finishRun_);
    }
    const std::shared_ptr<FinishRun> run = finishRun_;
    QCoro::Task<> ended = run->task->ended();
    co_await ended;
    if (run->error) std::rethrow_exception(run->error);
    // A copy: QCoro moves from a non-const lvalue given to co_return, and later callers share this part.
    const RecordingPart part = *run->part;
    co_return part;
}

// Catches whatever finishing() throws, because the run must be marked as finished in either case;
// otherwise finish() and runCancel() would wait for it without end.
QCoro::Task<> ScreenRecordingSegment::runFinish(std::shared_ptr<ScreenRecordingSegment> self, std::shared_ptr<FinishRun> run)
{
    Q_UNUSED(self); // keeps the segment alive while it finishes
    try {
        QCoro::Task<RecordingPart> work = finishing(run->task);
        run->part = co_await work;
    } catch (...) {
        run->error = std::current_exception();
    }
    run->task->finish();
}

QCoro::Task<RecordingPart> ScreenRecordingSegment::finishing(std::shared_ptr<CancellableTask> task)
{
    // A part that was not started, or was cancelled, has nothing to finish, and this counts as a
    // cancellation.
    if (!stream_ || cancelled_) throw CancellationError();
    if (pointer_) pointer_->stop();
    // The camera stops while the stream stops; the stream's last pictures keep its last picture.
    std::optional<QCoro::Task<>> cameraStopping;
    if (const std::shared_ptr<CameraRecording> camera = camera_) cameraStopping.emplace(camera->finish());

    // Held until the camera has stopped as well, so a failing stream does not leave the camera's
    // task behind.
    std::exception_ptr error;
    media::Asset asset;
    // Once the part's file is complete, all of its sound is in the take's: the last part completes that sound
    // while its own file is checked, rather than the save doing it after.
    std::optional<QCoro::Task<>> soundFinishing;
    try {
        const std::shared_ptr<RecordingStream> stream = stream_;
        QCoro::Task<> stopping = stream->stopCapture();
        co_await stopping;
        // The capture having stopped does not mean the file is complete; ended_ tells that. The
        // task is passed in so that a cancel can reach this wait, and is checked right after it.
        QCoro::Task<> waiting = ended_.wait(task);
        co_await waiting;
        if (task->isCancelled()) throw CancellationError();
        if (const std::shared_ptr<media::TakeSound> sound = configuration_.takeSound; sound && endsTake_) {
            soundFinishing.emplace(inBackground([sound] {
                try {
                    sound->finish();
                } catch (const std::exception&) {
                    // Kept by the sound for the save to say.
                }
            }));
        }
        QCoro::Task<media::Asset> validating = RecordingAssembly::validate(url_);
        asset = co_await validating;
    } catch (...) {
        error = std::current_exception();
    }
    if (cameraStopping) co_await *cameraStopping;
    if (error) std::rethrow_exception(error);

    const RecordingStream::Span span = stream_ ? stream_->recorded() : RecordingStream::Span{};
    RecordingPart part{url_, std::nullopt, std::nullopt, configuration_.takeSound, span.length, span.pictureless, span.unpictured};
    QStringList warnings = streamWarnings_;

    // A cursor file that cannot be written costs the part its cursor, not its video: the error
    // becomes a warning. Only when the finish was cancelled does it end in a cancellation.
    if (pointer_) {
        std::optional<QString> cursorWarning;
        std::exception_ptr cursorError;
        try {
            QCoro::Task<std::optional<QString>> writing = writeCursorFile(asset, task);
            cursorWarning = co_await writing;
        } catch (...) {
            cursorError = std::current_exception();
        }
        if (cursorError) {
            if (task->isCancelled()) throw CancellationError();
            cursorWarning = cursorLostPrefix() + describe(cursorError);
        }
        if (cursorWarning) warnings.append(*cursorWarning);
    }
    // The camera's pictures are in the part up to its failure, which is said.
    if (cameraError_) warnings.append(describe(cameraError_));

    // The sentences are joined with single spaces in a fixed order: the stream's, then the
    // cursor's, then the camera's.
    if (!warnings.isEmpty()) part.warning = warnings.join(QLatin1Char(' '));
    // Awaited before the part is returned, so whoever receives the last part finds the take's
    // sound no longer being completed.
    if (soundFinishing) co_await *soundFinishing;
    // Reached on success only. After an error the fields stay until cancel() clears them.
    clearPlatformFields();
    co_return part;
}

// Writes the part's cursor file; the warning of a capture that stopped at its limit, none otherwise.
QCoro::Task<std::optional<QString>> ScreenRecordingSegment::writeCursorFile(media::Asset asset,
                                                                             std::shared_ptr<CancellableTask> task)
{
    if (task->isCancelled()) throw CancellationError();
    const QString url = url_;
    // Placing the samples needs both the video's range in the file and the host time of its first
    // picture. Without either, or with a duration that is no number, the cursor is given up with
    // an error.
    const std::optional<media::Asset::Track> video = asset.videoTrack();
    const std::optional<double> first = screenClock_ ? screenClock_->firstFrameTime() : std::nullopt;
    if (!video || !first) throw VeskError(RecordingPointerTrack::invalidSentence());
    if (!asset.duration().isNumeric()) throw VeskError(RecordingPointerTrack::invalidSentence());
    RecordingPointerTrack track = pointer_->track(*first, video->range, asset.duration().seconds());
    // The cursor goes round the camera's square where the camera shows, up to a picture past the last it was on.
    if (const std::optional<CameraRecording::Shown> shown = camera_ ? camera_->shown() : std::nullopt) {
        const double low = std::max(video->range.start.seconds(), 0.0);
        // Turns a host time into a time in the file. With the first picture at host time 100.0 s
        // and the video starting at 0, a camera first shown at 102.5 s appears at 2.5 s; last
        // shown at 110.0 s at 30 pictures a second, it counts as shown until about 10.033 s.
        const auto at = [&](std::chrono::nanoseconds host) { return low + std::chrono::duration<double>(host).count() - *first; };
        track.showCamera(camera_->options(), at(shown->first), at(shown->last) + 1.0 / configuration_.framesPerSecond);
    }
    // Works on copies of the track and the path, so the background thread touches no member of the
    // segment.
    QCoro::Task<> writing = inBackground([track, url] {
        Files::writeAtomically(RecordingPointerStore::cursorPath(url), RecordingPointerStore::data(track, url));
    });
    co_await writing;
    // A capture that reached its limit still has its samples written above; the sentence only
    // tells that the recording stopped there.
    if (pointer_->saturated()) co_return cursorLimitSentence();
    co_return std::nullopt;
}

// Lets go of what recorded the part. url_, configuration_ and finishRun_ stay: later callers of
// finish() still get the part, and cancel() can still delete its files.
void ScreenRecordingSegment::clearPlatformFields()
{
    stream_.reset();
    streamIdentity_.reset();
    camera_.reset();
    screenClock_.reset();
    pointer_.reset();
}

// Cancelling

QCoro::Task<> ScreenRecordingSegment::cancel()
{
    const std::shared_ptr<ScreenRecordingSegment> self = shared_from_this();
    if (!cancelRun_) {
        // The flags come before the signals are resolved, so a start() that wakes up sees the
        // cancel. The failure handler goes too, as the teardown is no failure to report.
        cancelled_ = true;
        finishing_ = true;
        failureHandler = nullptr;
        if (pointer_) pointer_->stop();
        started_.resolve(segmentCancellation());
        ended_.resolve(segmentCancellation());
        if (finishRun_) finishRun_->task->cancel();
        cancelRun_ = std::make_shared<CancellableTask>();
        runCancel(self, cancelRun_);
    }
    const std::shared_ptr<CancellableTask> run = cancelRun_;
    QCoro::Task<> ended = run->ended();
    co_await ended;
}

QCoro::Task<> ScreenRecordingSegment::runCancel(std::shared_ptr<ScreenRecordingSegment> self,
                                                std::shared_ptr<CancellableTask> run)
{
    Q_UNUSED(self);
    if (const std::shared_ptr<RecordingStream> stream = stream_) {
        // An error while stopping is dropped, since the file is deleted anyway and the remaining
        // steps must still run.
        try {
            QCoro::Task<> stopping = stream->stopCapture();
            co_await stopping;
        } catch (...) {
        }
    }
    if (const std::shared_ptr<CameraRecording> camera = camera_) {
        QCoro::Task<> cancelling = camera->cancel();
        co_await cancelling;
    }
    // The finish has to be over before the files are deleted; otherwise it could write the cursor
    // file after its removal and leave it behind.
    if (const std::shared_ptr<FinishRun> finishing = finishRun_) {
        QCoro::Task<> ended = finishing->task->ended();
        co_await ended;
    }
    clearPlatformFields();
    // Works after a completed finish() too and then deletes the finished part. A file that does
    // not exist is simply not removed.
    QFile::remove(url_);
    QFile::remove(RecordingPointerStore::cursorPath(url_));
    QFile::remove(RecordingPartNote::path(url_));
    // Last, so that callers of cancel() return when the files have been dealt with.
    run->finish();
}

} // namespace vesk
