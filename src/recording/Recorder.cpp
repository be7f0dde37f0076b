#include "recording/Recorder.h"

#include "capture/CaptureController.h"
#include "capture/CaptureWallpaper.h"
#include "capture/FrozenDisplayLayout.h"
#include "capture/WindowPicker.h"
#include "capture/allinone/UnifiedCaptureSource.h"
#include "library/AppModel.h"
#include "library/CancellationError.h"
#include "library/Graphemes.h"
#include "library/InBackground.h"
#include "library/UuidText.h"
#include "library/VeskError.h"
#include "platform/AlertDismissal.h"
#include "platform/Alerts.h"
#include "platform/Platform.h"
#include "platform/PlatformError.h"
#include "platform/ProcessMemory.h"
#include "platform/ThreadScheduling.h"
#include "platform/media/VideoWriter.h"
#include "platform/screen/DisplayList.h"
#include "platform/screen/ScreenGrabber.h"
#include "platform/screen/WindowList.h"
#include "recording/RecordingAssembly.h"
#include "recording/RecordingGeometry.h"
#include "recording/RecordingHandOver.h"
#include "recording/RecordingRestartPrompt.h"
#include "recording/RecordingSoundNote.h"
#include "recording/ScreenRecordingSegment.h"
#include "recording/views/RecordingWindowChooser.h"
#include "ui/RecordingDurationLabel.h"
#include "ui/VeskWindow.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMetaObject>
#include <QScreen>
#include <QThread>
#include <QThreadPool>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

namespace vesk {

using namespace std::chrono_literals;
using Phase = RecordingSession::Phase;

namespace {

// Vesk's windows leave the screen this long before the area selection or the recording starts.
constexpr auto hideWait = 250ms;
constexpr qsizetype titleLimit = 120;

const QString areaPrompt = QStringLiteral("Drag to choose the recording area · Esc to cancel");
// Said while a take is saved and the next one waits for it.
const QString nextTakeNote = QStringLiteral(" The next recording starts as soon as this one is saved.");

// The shareable content: the windows on screen, bottom to top, without desktop windows.
QList<ScreenWindow> shareableWindows()
{
    QList<ScreenWindow> kept;
    for (const ScreenWindow& window : Platform::windowList().windows()) {
        if (window.onScreen && window.kind != WindowKind::desktop) kept.append(window);
    }
    return kept;
}

void validateTarget(const UnifiedCaptureTarget& target, const QList<ScreenWindow>& windows,
                    const QList<ScreenDisplay>& displays)
{
    target.validate(FrozenDisplayLayout::current(), UnifiedCaptureSource::windows(windows, displays));
}

bool kindMatches(RecordingMode mode, const UnifiedCaptureTarget& target)
{
    switch (mode) {
    case RecordingMode::area: return target.asArea() != nullptr;
    case RecordingMode::display: return target.asDisplay() != nullptr;
    case RecordingMode::window: return target.asWindow() != nullptr;
    }
    return false;
}

// The display of a recording: the target's own display when one was given, else the display holding `point`.
const ScreenDisplay* findDisplay(const QList<ScreenDisplay>& displays, const std::optional<UnifiedCaptureTarget>& target,
                                 QPointF point)
{
    const FrozenDisplay* wanted = nullptr;
    if (target) wanted = target->asArea() ? &target->asArea()->display : target->asDisplay();
    for (const ScreenDisplay& display : displays) {
        if (wanted ? display.id == wanted->id && exactlyEqual(display.frame, wanted->frame) : display.frame.contains(point)) {
            return &display;
        }
    }
    return nullptr;
}

const ScreenDisplay& chooseDisplay(const QList<ScreenDisplay>& displays, const std::optional<UnifiedCaptureTarget>& target,
                                   QPointF point)
{
    if (const ScreenDisplay* display = findDisplay(displays, target, point)) return *display;
    throw VeskError(QStringLiteral("No display is available for that recording area."));
}

// What the sound server shows for the recording's streams.
QString streamNameOf(const QString& title)
{
    return QStringLiteral("Vesk — ") + title;
}

void setUpCommon(RecorderSetup& setup, QSize pixels, Recorder::Audio audio, const AppModel& model)
{
    ScreenStream::Configuration& configuration = setup.configuration;
    configuration.size = pixels;
    configuration.streamName = streamNameOf(setup.title);
    configuration.framesPerSecond = Recorder::frameRate(model.recordingFPS());
    const bool editable = model.editableRecordingCursor();
    configuration.showsCursor = !editable;
    configuration.showMouseClicks = !editable && model.showRecordingClicks();
    configuration.capturesAudio = audio.system;
    configuration.captureMicrophone = audio.microphone;
    configuration.queueDepth = 5;
    // Every part after the first grabs on the connection of the part before: a resume starts at once.
    configuration.grabbers = std::make_shared<ScreenStream::PartShelf>();
    if (!editable) setup.pointerTarget.reset();
    setup.pointerClicks = model.showRecordingClicks();
    if (model.cameraEnabled()) {
        setup.cameraDevice = model.cameraDeviceID();
        setup.camera = std::make_shared<RecordingCamera>();
    }
    setup.cameraOptions = model.cameraOptions();
}

std::chrono::nanoseconds steadyNow()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch());
}

void throwIfCancelled(const CancellableTask& task)
{
    if (task.isCancelled()) throw CancellationError();
}

// Throws the sentence of a microphone that cannot be recorded. A sound server that did not answer refused
// nothing: the take records on, and says so once its sound has not come.
void throwIfRefused(MicrophoneAccess::Answer answer)
{
    if (answer == MicrophoneAccess::Answer::denied) {
        throw VeskError(QStringLiteral("Microphone access was denied. Turn off Microphone to record without it."));
    }
    if (answer == MicrophoneAccess::Answer::noSoundServer) {
        throw VeskError(QStringLiteral("No sound server is running, so the microphone cannot be recorded: start one, "
                                       "or turn off Microphone to record without it."));
    }
}

// The sound a take chose: "system audio or microphone audio".
QString soundWords(Recorder::Audio audio)
{
    QStringList words;
    if (audio.system) words.append(QStringLiteral("system audio"));
    if (audio.microphone) words.append(QStringLiteral("microphone audio"));
    return words.join(QStringLiteral(" or "));
}

QString noSoundSentence(Recorder::Audio audio)
{
    return QStringLiteral("This recording has no %1.").arg(soundWords(audio));
}

// A take's work folder once its recording is done with it: deleted, or kept for the user (what is in no video of
// the library), and then the latest kept folder the library points to.
void leaveWorkFolder(const QString& folder, RecordingWorkFolder* work, bool remove)
{
    if (remove) {
        RecordingWorkFolder::remove(folder);
        return;
    }
    if (work) work->keep();
    AppModel::shared().setKeptRecordingFolder(folder);
}

// The sound server may keep a request waiting a long while (one stopped waits out its own time-out): its requests
// wait on threads of their own, never on those the rest of the work, a take's save among it, needs.
QThreadPool* soundRequests()
{
    static QThreadPool pool;
    pool.setMaxThreadCount(8);
    return &pool;
}

QSize pixelsOf(const RecordingGeometry& geometry)
{
    return QSize(geometry.width, geometry.height);
}

} // namespace

Recorder::Services Recorder::platformServices()
{
    Services services;
    services.segment = [](const RecorderSetup& setup) -> std::shared_ptr<RecordingSegmentSource> {
        ScreenRecordingSegment::Services services = ScreenRecordingSegment::platformServices();
        // Every part takes the pictures of the one camera, which runs on through the pauses.
        services.camera = [camera = setup.camera](const CameraOverlayOptions& options, QSize pictureSize,
                                                  CameraRecording::Failed failed) {
            return std::make_shared<CameraRecording>(options, pictureSize, std::move(failed), camera);
        };
        std::shared_ptr<ScreenRecordingSegment> segment =
            ScreenRecordingSegment::make(setup.configuration, setup.directory, setup.cameraDevice, setup.cameraOptions,
                                         setup.pointerTarget, setup.pointerClicks, std::move(services));
        segment->setTake(setup.take);
        return segment;
    };
    services.finish = [](QList<RecordingPart> parts, QString directory, std::function<void(double)> progress) {
        return RecordingAssembly::finish(std::move(parts), std::move(directory), nullptr, &CameraMovieExport::exportMovie,
                                         std::move(progress));
    };
    services.microphoneAccess = [] { return inBackground([] { return MicrophoneAccess::ask(); }, soundRequests()); };
    services.selectRegion = [](QString prompt, std::function<bool()> isCancelled) {
        return CaptureController::shared().selectRegion(std::move(prompt), std::move(isCancelled));
    };
    services.sleep = [](std::chrono::milliseconds duration, std::shared_ptr<CancellableTask> task) -> QCoro::Task<> {
        if (!task->isCancelled()) co_await qCoro(task.get(), &CancellableTask::cancelRequested, duration);
    };
    services.pointer = [] {
        // Qt's desktop coordinates counted from the first screen's corner.
        const QList<QScreen*> screens = QGuiApplication::screens();
        const QPointF origin = screens.isEmpty() ? QPointF() : QPointF(screens.first()->geometry().topLeft());
        return QPointF(QCursor::pos()) - origin;
    };
    services.warmPart = [](const ScreenStream::Configuration& configuration) {
        if (configuration.grabbers) configuration.grabbers->warm(configuration);
    };
    services.uptime = [] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    };
    services.openSound = [](Audio audio, QString streamName, media::PulseAudioSource::FailureHandler lost) {
        // Each source waits for the sound server to take its stream.
        return inBackground(
            [audio, streamName = std::move(streamName), lost = std::move(lost)] {
                OpenedSound opened;
                if (!audio.system && !audio.microphone) return opened;
                opened.sources = std::make_shared<media::RecordingSoundSources>(audio.system, audio.microphone, streamName, lost);
                opened.refusals = opened.sources->open();
                opened.unanswered = opened.sources->unanswered();
                return opened;
            },
            soundRequests());
    };
    return services;
}

Recorder& Recorder::shared()
{
    static auto* instance = new Recorder;
    return *instance;
}

Recorder::Recorder(Services services)
    : services(std::move(services))
{
    // Windows open, close and move while a display records; the grabber thread only reads the mask.
    filterRefresh_.setInterval(RecordingFilter::refreshMilliseconds);
    connect(&filterRefresh_, &QTimer::timeout, this, &Recorder::refreshFilter);
}

void Recorder::primeEncoding()
{
    if (std::exchange(primed_, true)) return;
    QThread* priming = QThread::create([] {
        // As encoding does: it gives way to the work that is due at a moment.
        ThreadScheduling::runAsBatchWork();
        try {
            media::VideoWriter::prime();
        } catch (const std::exception&) {
            // The first take opens its encoders itself and says why it cannot.
        }
    });
    connect(priming, &QThread::finished, priming, &QObject::deleteLater);
    // A quit right after start waits for it rather than pulling the encoders' code from under it.
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, priming, [priming] { priming->wait(); });
    priming->start();
}

void Recorder::refreshFilter()
{
    if (!filter_) return;
    try {
        filter_->refresh(Platform::windowList().windows());
    } catch (const PlatformError&) {
        // The last list stays in force; the stream reports a display that has gone.
    }
}

bool Recorder::isIdle() const
{
    return !isPreparing() && session_->isIdle();
}

QString Recorder::savingSentence()
{
    return QStringLiteral("Saving your recording…");
}

QString Recorder::preparingSentence()
{
    return QStringLiteral("Preparing your recording…");
}

QString Recorder::cancelledSentence()
{
    return QStringLiteral("Recording cancelled.");
}

int Recorder::frameRate(int setting)
{
    return setting == 15 || setting == 30 || setting == 60 ? setting : 30;
}

// Start and preparation

bool Recorder::start(RecordingMode mode, std::optional<UnifiedCaptureTarget> target,
                     std::optional<UnifiedCaptureOptions> options, const QList<QWidget*>& inheritedWindows)
{
    Q_EMIT startRequested(mode);
    AppModel& model = AppModel::shared();
    if (model.cameraPreviewID()) {
        model.setStatus(QStringLiteral("Close the camera preview before starting a recording."));
        return false;
    }
    auto& capture = CaptureController::shared();
    // Pressed while the stopped take is saved: the next take starts as soon as it is, and the controls say so.
    if (session_->stopTaken() && !isPreparing() && !queuedStart_ && !model.scrolling() && !capture.isCapturing()) {
        if (!capture.permission() || (target && !kindMatches(mode, *target))) return false;
        queuedStart_ = std::make_shared<QueuedStart>(
            QueuedStart{mode, target, options, {inheritedWindows.begin(), inheritedWindows.end()}});
        model.setStatus(savingSentence() + nextTakeNote);
        startWhenSaved(queuedStart_);
        return true;
    }
    if (starting || preparation || session_->phase() != Phase::idle || !session_->isIdle() || model.scrolling()
        || capture.isCapturing()) {
        return false;
    }
    if (!capture.permission()) return false;
    if (target && !kindMatches(mode, *target)) return false;

    starting = true;
    ++recordings_;
    // A take still being added to the library is done recording: its stream, sound sources and filter go, and
    // none of them is this take's.
    releaseTake();
    // The controls of a take still being added to the library make way for this one's, which open before the
    // take records: they show its own time and number from the first.
    closeControlsNow();
    model.setRecordingElapsed(RecordingElapsed{});
    model.setRecordingTake(1);
    model.setPreparingRecording(true);
    hiddenWindows.restore();
    for (QWidget* window : inheritedWindows) hiddenWindows.adopt(window);
    const Audio audio = options ? Audio{options->systemAudio, options->microphone}
                                : Audio{model.systemAudio(), model.microphone()};
    model.setStatus(preparingSentence());

    auto task = std::make_shared<CancellableTask>();
    preparation = task;
    // On a later turn, so the caller hears `true` before any step of the preparation has run.
    const QPointer<Recorder> self(this);
    QMetaObject::invokeMethod(
        this, [self, task, mode, target, audio] { if (self) self->prepare(task, mode, target, audio); },
        Qt::QueuedConnection);
    return true;
}

QCoro::Task<> Recorder::startWhenSaved(std::shared_ptr<QueuedStart> queued)
{
    const QPointer<Recorder> self(this);
    QCoro::Task<> saving = session_->waitForOperation();
    co_await saving;
    if (!self || queuedStart_ != queued) co_return;
    queuedStart_.reset();
    QList<QWidget*> windows;
    for (const QPointer<QWidget>& window : queued->inheritedWindows) {
        if (window) windows.append(window);
    }
    start(queued->mode, queued->target, queued->options, windows);
}

void Recorder::withdrawQueuedStart()
{
    if (!std::exchange(queuedStart_, nullptr)) return;
    if (AppModel::shared().finalizingRecording()) AppModel::shared().setStatus(savingSentence());
}

QCoro::Task<> Recorder::prepare(std::shared_ptr<CancellableTask> task, RecordingMode mode,
                                std::optional<UnifiedCaptureTarget> target, Audio audio)
{
    AppModel& model = AppModel::shared();
    const CancellableTask& running = *task;
    // From when the take may show the screen: its press, where Vesk's windows never show in its pictures.
    std::chrono::nanoseconds ready = steadyNow();
    bool quiet = false;
    // The session records: it ends the recording itself from here on, however the rest goes.
    bool started = false;
    std::optional<QCoro::Task<MicrophoneAccess::Answer>> asking;
    std::optional<QCoro::Task<OpenedSound>> opening;
    std::exception_ptr failure;
    try {
        throwIfCancelled(running);
        // Where what is recorded is known now (a display, or the area of a target), the microphone is asked
        // for, the sound sources open and the first part's grabber and encoder warm up, all off the main thread
        // while it prepares the rest, and the controls come at once.
        if (mode == RecordingMode::display || (mode == RecordingMode::area && target)) {
            if (audio.microphone) asking = services.microphoneAccess();
            opening = openSound(displayTitle(mode == RecordingMode::area), audio);
            const std::optional<QRectF> area =
                target && target->asArea() ? std::optional<QRectF>(target->asArea()->rect) : std::nullopt;
            const QList<ScreenDisplay> displays = Platform::displayList().displays();
            if (const ScreenDisplay* display = findDisplay(displays, target, area ? area->center() : services.pointer())) {
                try {
                    warmNextPart(displaySetup(*display, area, {}, nullptr, audio, model).configuration);
                } catch (const std::exception&) {
                    // The set-up below finds the same fault and says it.
                }
                showControls(area.value_or(display->frame));
            }
        }
        std::optional<ScreenWindow> chosen;
        if (mode == RecordingMode::window) {
            const QList<ScreenWindow> windows = shareableWindows();
            throwIfCancelled(running);
            if (target) {
                validateTarget(*target, windows, Platform::displayList().displays());
                const UnifiedCaptureWindow& wanted = *target->asWindow();
                for (const ScreenWindow& window : windows) {
                    if (window.id == wanted.id && window.pid && *window.pid == wanted.processID) {
                        chosen = window;
                        break;
                    }
                }
            } else {
                auto* chooser = new RecordingWindowChooser(this);
                windowChooser = chooser;
                QCoro::Task<std::optional<ScreenWindow>> choosing =
                    chooser->choose(windows, Platform::displayList().displays(), task);
                std::exception_ptr refused;
                try {
                    chosen = co_await choosing;
                } catch (...) {
                    refused = std::current_exception();
                }
                chooser->deleteLater();
                if (refused) std::rethrow_exception(refused);
            }
            quiet = !chosen;
            if (chosen) showControls(ScreenDisplay::globalRectOf(chosen->frameRect, Platform::displayList().displays()));
        }

        std::optional<QRectF> area;
        if (!quiet) {
            throwIfCancelled(running);
            // The devices start while the rest is prepared and the first part records: no picture waits for them.
            if (audio.microphone && !asking) asking = services.microphoneAccess();
            if (!opening) opening = openSound(chosen ? windowTitle(*chosen) : displayTitle(mode == RecordingMode::area), audio);
            workFolder_ = RecordingWorkFolder::create(RecordingWorkFolder::home());
            directory = workFolder_->path();
            hiddenWindows.hide();
            bool waited = false;
            // Vesk's windows must be off the screen before the area selector shows it, or before the first frame
            // of a capture that would show them; a display composed without them records at once.
            if (mode == RecordingMode::window || (mode == RecordingMode::area && !target)
                || !Platform::screenGrabber().composes()) {
                QCoro::Task<> waiting = services.sleep(hideWait, task);
                co_await waiting;
                throwIfCancelled(running);
                waited = true;
            }

            if (mode == RecordingMode::area) {
                if (target) {
                    area = target->asArea()->rect;
                } else {
                    // The user chooses the area after the microphone has answered: a refusal comes before the choice.
                    if (asking) {
                        throwIfRefused(co_await std::move(*asking));
                        asking.reset();
                        throwIfCancelled(running);
                    }
                    const std::function<bool()> isCancelled = [task] { return task->isCancelled(); };
                    QCoro::Task<std::optional<QRectF>> selecting = services.selectRegion(areaPrompt, isCancelled);
                    area = co_await selecting;
                    quiet = !area;
                    if (area) showControls(*area);
                }
            }
            // Otherwise once they have left it, and the area has been chosen.
            if (waited) ready = steadyNow();
        }

        if (!quiet) {
            const QList<ScreenWindow> windows = shareableWindows();
            throwIfCancelled(running);
            const QList<ScreenDisplay> displays = Platform::displayList().displays();
            if (target) validateTarget(*target, windows, displays);
            RecorderSetup setup;
            if (mode == RecordingMode::window) {
                setup = windowSetup(windows, displays, *chosen, audio, model);
            } else {
                const QPointF point = area ? area->center() : services.pointer();
                const ScreenDisplay& display = chooseDisplay(displays, target, point);
                QCoro::Task<std::optional<CaptureWallpaper>> preparing =
                    CaptureWallpaper::prepare(display, CaptureController::settingsOf(model), model.library());
                const std::optional<CaptureWallpaper> wallpaper = co_await preparing;
                throwIfCancelled(running);
                setup = displaySetup(display, area, windows, wallpaper ? &*wallpaper : nullptr, audio, model);
            }
            throwIfCancelled(running);
            if (!shelf_) shelf_ = std::make_shared<ScreenStream::PartShelf>();
            setup.configuration.grabbers = shelf_;
            setup.directory = *directory;
            recordingTitle = setup.title;
            dimensions = setup.configuration.size;
            // The first part records before the sound sources have opened; they join it once they have.
            audio_ = audio;
            soundComing_ = audio.system || audio.microphone;
            startSession(setup, ready);
            started = true;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (started) {
        // The preparation ends once the first part records; its sound joins it, or the part after it, whenever
        // the sound server answers.
        hearSound(std::move(asking), std::move(opening));
        QCoro::Task<> recording = session_->waitForOperation();
        co_await recording;
    }
    if (failure) fail(failure, task->isCancelled());
    if (quiet) endQuietly();
    starting = false;
    model.setPreparingRecording(false);
    if (preparation == task) preparation.reset();
    windowChooser = nullptr;
    task->finish();
    Q_EMIT preparationEnded();
}

QCoro::Task<> Recorder::hearSound(std::optional<QCoro::Task<MicrophoneAccess::Answer>> asking,
                                  std::optional<QCoro::Task<OpenedSound>> opening)
{
    const QPointer<Recorder> self(this);
    // The recording this sound is for; one that has ended meanwhile (cancelled) lets it go, also to a later one.
    const std::uint64_t recording = recordings_;
    const auto current = [&] { return self && recordings_ == recording && session_->phase() != Phase::idle; };
    OpenedSound opened;
    std::exception_ptr refused;
    try {
        if (asking) throwIfRefused(co_await std::move(*asking));
        if (opening) opened = co_await std::move(*opening);
    } catch (...) {
        refused = std::current_exception();
    }
    if (!current()) co_return;
    // The sound never decides whether pictures are kept: the take records on without it, and says why.
    if (refused) {
        soundComing_ = false;
        firstPart_.reset();
        soundRefusals_.append(describe(refused) + QLatin1Char(' ') + noSoundSentence(audio_));
        co_return;
    }
    // A take being saved goes without; the save says so.
    if (session_->stopTaken()) co_return;
    // A server that held the request until the client gave up on it never answered: the take goes on without
    // its sound, as while it waited, and says so.
    if (opened.unanswered && (!opened.sources || opened.sources->tracks() == 0)) {
        soundRefusals_ = std::move(opened.refusals);
        firstPart_.reset();
        co_return;
    }
    adoptSound(std::move(opened));
    std::shared_ptr<media::TakeSound> made;
    if (sound_ && sound_->tracks() > 0) {
        try {
            QCoro::Task<std::shared_ptr<media::TakeSound>> making =
                inBackground([folder = *directory, names = sound_->names()] { return newTakeSound(folder, names); });
            made = co_await std::move(making);
        } catch (const std::exception& error) {
            if (!current()) co_return;
            soundRefusals_.append(RecordingAssembly::soundLostPrefix() + describe(error));
        }
        if (!current()) co_return;
    }
    soundComing_ = false;
    soundJoinedAt_ = takeTime();
    const std::shared_ptr<RecordingSegmentSource> first = std::exchange(firstPart_, {}).lock();
    // A part that has ended (a pause) leaves the sound to the part that records next, as does one not made yet.
    if (first && first->hear(sound_, made)) takeSound_ = made;
    else firstSound_ = made;
}

double Recorder::takeTime() const
{
    const RecordingElapsed elapsed = AppModel::shared().recordingElapsed();
    const double now = services.uptime();
    if (elapsed.started) return elapsed.accumulated + std::max(0.0, now - *elapsed.started);
    // The take's first part records, and the take is told so a moment later.
    return firstPartAt_ ? std::max(0.0, now - *firstPartAt_) : elapsed.accumulated;
}

QCoro::Task<Recorder::OpenedSound> Recorder::openSound(const QString& title, Audio audio)
{
    const auto identity = std::make_shared<char>();
    soundIdentity_ = identity;
    const QPointer<Recorder> self(this);
    const std::weak_ptr<char> weak = identity;
    media::PulseAudioSource::FailureHandler lost = [self, weak](const media::PulseAudioSource::Loss& loss) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, weak, loss] {
                // A report of an earlier recording's sources changes nothing.
                const auto current = weak.lock();
                if (self && current && current == self->soundIdentity_) self->soundLost(loss);
            },
            Qt::QueuedConnection);
    };
    return services.openSound(audio, streamNameOf(title), std::move(lost));
}

void Recorder::adoptSound(OpenedSound opened)
{
    sound_ = std::move(opened.sources);
    soundRefusals_ = std::move(opened.refusals);
}

void Recorder::startSession(const RecorderSetup& setup, std::chrono::nanoseconds ready)
{
    AppModel& model = AppModel::shared();
    model.setRecordingSource(sourceText());
    model.setRecordingElapsed(RecordingElapsed{});
    model.setRecordingTake(1);
    model.setRecordingRestartCountdown(std::nullopt);

    recorded_ = setup.recorded;
    partConfiguration_ = setup.configuration;
    filter_ = setup.filter;
    if (filter_) filterRefresh_.start();
    soundLosses_.clear();
    partTake_ = 0;
    firstPartFrom_ = ready;
    const QString folder = setup.directory;
    const auto makeSegment = services.segment;
    const auto finish = services.finish;
    const QPointer<Recorder> self(this);
    const RecorderSetup parts = setup;
    const bool started = session_->start(
        [self, makeSegment, parts, folder] {
            RecorderSetup setup = parts;
            if (!self) return makeSegment(setup);
            // A resume goes on with the take; a start or restart begins the next.
            if (self->session_->phase() != Phase::resuming || self->partTake_ == 0) ++self->partTake_;
            setup.take = self->partTake_;
            // The take opens with the first picture grabbed since it may show the screen, often the grabber's warm-up
            // read; a cursor recorded apart starts with the part, so that part starts as it always did.
            const std::optional<std::chrono::nanoseconds> earliest = std::exchange(self->firstPartFrom_, std::nullopt);
            if (!setup.pointerTarget) setup.configuration.earliest = earliest;
            // The take's first part records before its sound has come, and hears it once it has.
            setup.configuration.soundLater = self->soundComing_;
            if (!self->soundComing_) {
                setup.configuration.sound = self->sound_;
                setup.configuration.takeSound = self->soundOfNextPart(folder);
            }
            std::shared_ptr<RecordingSegmentSource> segment = makeSegment(setup);
            if (setup.configuration.soundLater) {
                self->firstPart_ = segment;
                self->firstPartAt_ = self->services.uptime();
            }
            return segment;
        },
        [self, finish, folder, take = recordings_](QList<RecordingPart> parts) {
            std::function<void(double)> progress = [self, take](double fraction) {
                if (self && self->recordings_ == take) self->saving(fraction);
            };
            return finish(std::move(parts), folder, std::move(progress));
        },
        [folder](const QList<RecordingPart>& parts) { RecordingAssembly::discardRestartedParts(parts, folder); },
        [self](Phase phase) {
            if (self) self->update(phase);
        },
        [self](const RecordingSession::Outcome& outcome) {
            if (self) self->completed(outcome);
        });
    if (!started) throw VeskError(QStringLiteral("A recording is already in progress."));
}

void Recorder::warmNextPart(ScreenStream::Configuration configuration)
{
    if (!services.warmPart) return;
    if (!shelf_) shelf_ = std::make_shared<ScreenStream::PartShelf>();
    configuration.grabbers = shelf_;
    try {
        services.warmPart(configuration);
    } catch (const std::exception&) {
        // The part starts cold and says what fails.
    }
}

std::shared_ptr<media::TakeSound> Recorder::newTakeSound(const QString& folder, const std::vector<QString>& names)
{
    const QString path = QDir(folder).filePath(QStringLiteral("sound-%1.mp4").arg(newUuidText()));
    try {
        RecordingSoundNote::write(path);
    } catch (const std::exception&) {
        // The sound is recorded all the same; only a recovery of a restart cut short cannot tell its takes apart.
    }
    return std::make_shared<media::TakeSound>(path, names);
}

std::shared_ptr<media::TakeSound> Recorder::soundOfNextPart(const QString& folder)
{
    // A resume goes on with the take's sound; the first part of a take, at the start or after a restart, begins
    // its own: the recording's first, made while it was prepared, or one made now.
    if (session_->phase() == Phase::resuming && takeSound_) return takeSound_;
    if (firstSound_) {
        takeSound_ = *std::exchange(firstSound_, std::nullopt);
        return takeSound_;
    }
    // A restart: the earlier take has ended, and its sound is completed now, so that a crash before the new take
    // replaces it leaves all of that sound. A failed new take falls back to it; its save says what went wrong.
    if (const std::shared_ptr<media::TakeSound> earlier = std::exchange(takeSound_, nullptr)) {
        QThreadPool::globalInstance()->start([earlier] {
            try {
                earlier->finish();
            } catch (const std::exception&) {
                // Kept by the sound for its save to say.
            }
        });
    }
    if (!sound_ || sound_->tracks() == 0) return nullptr;
    try {
        takeSound_ = newTakeSound(folder, sound_->names());
    } catch (const std::exception& error) {
        soundRefusals_.append(RecordingAssembly::soundLostPrefix() + describe(error));
    }
    return takeSound_;
}

QString Recorder::sourceText() const
{
    return recordingTitle + (AppModel::shared().cameraEnabled() ? QStringLiteral(" · Camera on") : QString());
}

void Recorder::endQuietly()
{
    reset(true);
    AppModel::shared().setStatus(cancelledSentence());
}

void Recorder::fail(const std::exception_ptr& error, bool cancelled)
{
    AppModel& model = AppModel::shared();
    try {
        std::rethrow_exception(error);
    } catch (const CancellationError&) {
        cancelled = true;
    } catch (...) {
    }
    if (cancelled) {
        model.setStatus(cancelledSentence());
    } else {
        model.setStatus(describe(error));
        model.setIsBusy(false);
    }
    reset(true);
    showLibrary();
}

void Recorder::showLibrary()
{
    AppModel& model = AppModel::shared();
    if (model.onShowLibrary) model.onShowLibrary();
}

void Recorder::cancelPreparation()
{
    if (!(starting || preparation) || AppModel::shared().recording()) return;
    if (preparation) preparation->cancel();
    if (windowChooser) windowChooser->finish(std::nullopt);
    auto& capture = CaptureController::shared();
    if (capture.selector) capture.selector->finish(std::nullopt);
    session_->cancel();
}

// Capture set-up

RecorderSetup Recorder::windowSetup(const QList<ScreenWindow>& windows, const QList<ScreenDisplay>& displays,
                                    const ScreenWindow& chosen, Audio audio, const AppModel& model)
{
    const ScreenWindow* found = nullptr;
    for (const ScreenWindow& window : windows) {
        if (window.id == chosen.id && window.pid == chosen.pid) {
            found = &window;
            break;
        }
    }
    if (!found) throw VeskError(QStringLiteral("That window is no longer available. Choose another window."));

    RecorderSetup setup;
    setup.configuration.window = found->id;
    setup.pointerTarget = RecordingPointerTarget::windowOf(found->id, found->pid.value_or(-1));
    const double scale = WindowPicker::pixelScale(*found, displays);
    const RecordingGeometry geometry(QSizeF(found->clientRect.size()) / scale, scale);
    setup.title = windowTitle(*found);
    setup.recorded = ScreenDisplay::globalRectOf(found->frameRect, displays);
    setUpCommon(setup, pixelsOf(geometry), audio, model);
    return setup;
}

RecorderSetup Recorder::displaySetup(const ScreenDisplay& display, const std::optional<QRectF>& area,
                                     const QList<ScreenWindow>& windows, const CaptureWallpaper* wallpaper,
                                     Audio audio, const AppModel& model)
{
    RecorderSetup setup;
    QSizeF points = display.frame.size();
    if (area) {
        RecordingGeometry::region(*area, display.frame);
        setup.configuration.sourceRect = display.nativeRectOf(*area);
        points = area->size();
        setup.recorded = *area;
    } else {
        setup.configuration.sourceRect = display.nativeRect;
        setup.recorded = display.frame;
    }
    setup.pointerTarget = RecordingPointerTarget::area(QRectF(setup.configuration.sourceRect));
    setup.filter = std::make_shared<RecordingFilter>(windows, display, setup.configuration.sourceRect, wallpaper,
                                                     CaptureController::settingsOf(model),
                                                     Platform::screenGrabber().composes());
    setup.configuration.filter = [filter = setup.filter](QImage& picture, QPoint origin) {
        filter->apply(picture, origin);
    };
    setup.configuration.composition = [filter = setup.filter] { return filter->composition(); };
    // A window of ours that opens while recording (the controls, an alert) is out of the first frame it is
    // mapped in, not only once the window list has been read again.
    setup.configuration.leavesOutOwnWindows = true;
    const RecordingGeometry geometry(points, display.scale);
    setup.title = displayTitle(area.has_value());
    setUpCommon(setup, pixelsOf(geometry), audio, model);
    return setup;
}

QString Recorder::windowTitle(const ScreenWindow& window)
{
    QString name = window.title;
    if (name.isEmpty()) name = window.applicationName;
    if (name.isEmpty()) name = QStringLiteral("Window");
    return QStringLiteral("Window recording — ") + Graphemes::prefix(name, titleLimit);
}

QString Recorder::displayTitle(bool area)
{
    return area ? QStringLiteral("Area recording") : QStringLiteral("Screen recording");
}

// Phases, completion and reset

void Recorder::update(Phase phase)
{
    AppModel& model = AppModel::shared();
    using Kind = Phase::Kind;
    const Kind kind = phase.kind;
    const bool earlier = model.recording();
    const bool recording = kind != Kind::idle && kind != Kind::starting;
    model.setRecording(recording);
    model.setPreparingRecording(kind == Kind::starting);
    model.setRecordingPaused(kind == Kind::paused);
    model.setRecordingTransition(kind == Kind::restarting || kind == Kind::pausing || kind == Kind::resuming);
    model.setRecordingRestartCountdown(kind == Kind::restarting ? std::optional<int>(phase.countdown) : std::nullopt);
    model.setFinalizingRecording(kind == Kind::finishing);

    if (model.recordingTake() != session_->take()) {
        model.setRecordingElapsed(RecordingElapsed{});
        model.setRecordingTake(session_->take());
        // The sources stay open for the new take: what they lost is missing from its start, and it has the sound
        // from its start if the one before had it late.
        for (auto& lost : soundLosses_) lost.second = 0;
        soundJoinedAt_.reset();
    }
    RecordingElapsed elapsed = model.recordingElapsed();
    const double now = services.uptime();
    if (kind == Kind::recording) {
        // A take's first part recorded while its sound opened: its time counts from then.
        if (!elapsed.started) elapsed.started = std::min(now, std::exchange(firstPartAt_, std::nullopt).value_or(now));
    } else if (elapsed.started) {
        elapsed.accumulated += std::max(0.0, now - *elapsed.started);
        elapsed.started.reset();
    }
    model.setRecordingElapsed(elapsed);

    switch (kind) {
    case Kind::restarting:
        model.setStatus(phase.countdown >= 1
                            ? QStringLiteral("Restarting in %1… · Capture is stopped").arg(phase.countdown)
                            : QStringLiteral("Preparing the next take…"));
        break;
    case Kind::idle: break;
    case Kind::starting: model.setStatus(QStringLiteral("Starting your recording…")); break;
    case Kind::recording:
        model.setStatus(QStringLiteral("Recording. Pause or stop from the Vesk controls or the tray."));
        break;
    case Kind::pausing: model.setStatus(QStringLiteral("Pausing screen and audio…")); break;
    case Kind::paused:
        model.setStatus(QStringLiteral("Recording paused. Resume when you're ready, or stop and save."));
        break;
    case Kind::resuming: model.setStatus(QStringLiteral("Resuming your recording…")); break;
    case Kind::finishing: model.setStatus(savingSentence()); break;
    }
    if (kind == Kind::finishing || kind == Kind::idle) dismissRestart();
    // Nothing resumes a take being saved: its screen is no longer grabbed meanwhile.
    if (kind == Kind::finishing && shelf_) shelf_->endLeadIn();
    // The next part starts warm: its grabber and encoder are readied while the take waits for it.
    if ((kind == Kind::pausing || kind == Kind::restarting) && partConfiguration_) warmNextPart(*partConfiguration_);
    if (kind == Kind::recording && !earlier) showControls(recorded_);
}

QCoro::Task<> Recorder::completed(RecordingSession::Outcome outcome)
{
    AppModel& model = AppModel::shared();
    const QPointer<Recorder> self(this);
    // The session is idle from here on, so a new start is taken while this take is being added: what names
    // and holds this take is its own from now, and only the take still current at the end is reset.
    const std::uint64_t take = recordings_;
    const QString title = recordingTitle;
    const QSize size = dimensions;
    const std::optional<QString> folder = std::exchange(directory, std::nullopt);
    std::unique_ptr<RecordingWorkFolder> work = std::move(workFolder_);
    QStringList warnings = soundRefusals_;
    if (soundComing_) {
        warnings.append(QStringLiteral("The sound server did not answer, so this recording has no %1.").arg(soundWords(audio_)));
    } else if (soundJoinedAt_ && RecordingDurationLabel::formatted(*soundJoinedAt_) != RecordingDurationLabel::formatted(0)) {
        warnings.append(QStringLiteral("The sound server answered only at %1: this recording has no %2 before then.")
                            .arg(RecordingDurationLabel::formatted(*soundJoinedAt_), soundWords(audio_)));
    }
    if (const QString lost = soundLossSentences(); !lost.isEmpty()) warnings.append(lost);
    const auto current = [&] { return self && recordings_ == take; };
    // Removes or keeps this take's folder, resets the recorder while no later take runs, and shows the library.
    const auto end = [&](bool removeWork, bool libraryShown) {
        if (folder) leaveWorkFolder(*folder, work.get(), removeWork);
        work.reset();
        if (!current()) return;
        reset(removeWork);
        if (libraryShown) showLibrary();
    };
    using Kind = RecordingSession::Outcome::Kind;
    switch (outcome.kind) {
    case Kind::saved: {
        const QStringList& files = outcome.result.files;
        // On the disk before the first goes in: a kill on the way leaves what is still to go in to the next start,
        // which adds none twice.
        RecordingHandOver handOver;
        for (qsizetype index = 0; index < files.size(); ++index) {
            const QString name = files.size() == 1 ? title : title + QStringLiteral(" — Part %1").arg(index + 1);
            handOver.videos.append({QFileInfo(files.at(index)).fileName(), QUuid::createUuid(), name, size});
        }
        handOver.keep = outcome.result.keptSound.has_value();
        if (folder) {
            try {
                handOver.write(*folder);
            } catch (const std::exception&) {
                // The take goes in all the same; only a kill while it does would add it again.
            }
        }
        for (qsizetype index = 0; index < files.size(); ++index) {
            const RecordingHandOver::Video& video = handOver.videos.at(index);
            try {
                QCoro::Task<> adding = model.addVideo(files.at(index), size.width(), size.height(), video.title, video.id);
                co_await std::move(adding);
            } catch (const std::exception& error) {
                if (!self) co_return;
                model.setStatus(QStringLiteral("Could not add every recorded part to the library. Your recording files "
                                               "are retained in %1. %2")
                                    .arg(folder.value_or(QStringLiteral("the temporary recording folder")),
                                         describe(error)));
                model.setIsBusy(false);
                end(false, true);
                co_return;
            }
            if (!self) co_return;
        }
        const bool quickAccess = model.showRecordingQuickAccess();
        if (outcome.result.warning) warnings.append(*outcome.result.warning);
        if (!warnings.isEmpty()) model.setStatus(warnings.join(QLatin1Char(' ')));
        // Sound that is in no video stays in the folder, where the warning says.
        end(!outcome.result.keptSound, !warnings.isEmpty() || !quickAccess);
        co_return;
    }
    case Kind::failed:
        model.setStatus(describe(outcome.error));
        model.setIsBusy(false);
        end(true, true);
        co_return;
    case Kind::cancelled:
        model.setStatus(cancelledSentence());
        end(true, true);
        co_return;
    }
}

void Recorder::reset(bool removeWork)
{
    dismissRestart();
    releaseTake();
    hiddenWindows.restore();
    if (directory) leaveWorkFolder(*directory, workFolder_.get(), removeWork);
    directory.reset();
    workFolder_.reset();
    starting = false;
    AppModel& model = AppModel::shared();
    model.setRecording(false);
    model.setPreparingRecording(false);
    model.setFinalizingRecording(false);
    model.setRecordingPaused(false);
    model.setRecordingTransition(false);
    model.setRecordingRestartCountdown(std::nullopt);
    closeControlsNow();
    // The recording's pictures, encoders and threads are gone: their memory goes back to the system.
    ProcessMemory::giveBack();
}

void Recorder::releaseTake()
{
    filterRefresh_.stop();
    filter_.reset();
    if (const auto shelf = std::exchange(shelf_, nullptr)) shelf->clear();
    partConfiguration_.reset();
    soundLosses_.clear();
    sound_.reset();
    takeSound_.reset();
    firstSound_.reset();
    audio_ = {};
    soundComing_ = false;
    soundJoinedAt_.reset();
    firstPart_.reset();
    firstPartAt_.reset();
    firstPartFrom_.reset();
    soundRefusals_.clear();
    soundIdentity_.reset();
}

void Recorder::showControls(const QRectF& recorded)
{
    if (controlsShown_ || !openControls) return;
    controlsShown_ = true;
    recorded_ = recorded;
    controls_ = openControls(recorded);
}

void Recorder::closeControlsNow()
{
    if (std::exchange(controlsShown_, false) && closeControls) closeControls();
    controls_ = nullptr;
}

void Recorder::soundLost(const media::PulseAudioSource::Loss& loss)
{
    AppModel& model = AppModel::shared();
    if (!model.recording()) return;
    // The take's running time when the sound stopped, which may be a moment before this report.
    const RecordingElapsed elapsed = model.recordingElapsed();
    const double now = services.uptime();
    const double ago = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch() - loss.hostTime).count();
    double seconds = elapsed.accumulated;
    if (elapsed.started) seconds += std::max(0.0, now - std::max(0.0, ago) - *elapsed.started);
    soundLosses_.append({loss, seconds});
    const QString sentences = soundLossSentences();
    model.setStatus(sentences);
    model.setRecordingSource(sourceText() + QStringLiteral(" · Sound lost at ")
                             + RecordingDurationLabel::formatted(soundLosses_.first().second));
}

void Recorder::saving(double fraction)
{
    AppModel& model = AppModel::shared();
    if (!model.finalizingRecording()) return;
    model.setStatus(QStringLiteral("Saving your recording (%1%)…").arg(std::clamp(qRound(fraction * 100), 0, 99))
                    + (queuedStart_ ? nextTakeNote : QString()));
}

QString Recorder::soundLossSentences() const
{
    // Losses of one cause at the same moment (both sources when the sound server stops) make one sentence.
    QStringList sentences;
    QString reason;
    QString when;
    QStringList sounds;
    const auto flush = [&] {
        if (!sounds.isEmpty()) {
            sentences.append(QStringLiteral("%1 at %2: this recording has no %3 from then on.")
                                 .arg(reason, when, sounds.join(QStringLiteral(" or "))));
        }
        sounds.clear();
    };
    for (const auto& [loss, seconds] : soundLosses_) {
        const QString at = RecordingDurationLabel::formatted(seconds);
        if (loss.reason != reason || at != when) flush();
        reason = loss.reason;
        when = at;
        sounds.append(loss.sound());
    }
    flush();
    return sentences.join(QLatin1Char(' '));
}

void Recorder::pauseOrResume()
{
    // A press while a part opens or closes is kept for when it has: the user's press is never lost.
    if (session_->pauseWanted()) session_->resume();
    else session_->pause();
}

void Recorder::requestRestart()
{
    if (!session_->canRestart() || confirmingRestart) return;
    confirmingRestart = true;
    const QUuid id = session_->id();
    const int take = session_->take();
    const bool paused = session_->phase() == Phase::paused;
    Alert alert = RecordingRestartPrompt::make(take, paused);
    // The controls stay above every window: the question opens where they leave its buttons free.
    if (controls_ && controls_->isVisible()) alert.clearOf = controls_->frameGeometry();
    alert.dismissal = std::make_shared<AlertDismissal>();
    restartDismissal_ = alert.dismissal;
    // The alert runs its own event loop: the recording goes on meanwhile, closes the alert if it ends, and
    // the session refuses a restart of a recording or take that has changed.
    const int answer = Platform::alerts().run(alert);
    restartDismissal_.reset();
    if (answer == 1) session_->restart(id, take);
    confirmingRestart = false;
}

void Recorder::dismissRestart()
{
    if (restartDismissal_) restartDismissal_->dismiss();
}

} // namespace vesk
