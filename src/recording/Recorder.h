#pragma once

#include "capture/HiddenWindows.h"
#include "capture/allinone/UnifiedCaptureOptions.h"
#include "capture/allinone/UnifiedCaptureTarget.h"
#include "library/CancellableTask.h"
#include "platform/media/MicrophoneAccess.h"
#include "platform/media/RecordingSoundSources.h"
#include "platform/screen/ScreenDisplay.h"
#include "platform/screen/ScreenWindow.h"
#include "recording/RecordingMode.h"
#include "recording/RecorderSetup.h"
#include "recording/RecordingSession.h"
#include "recording/RecordingWorkFolder.h"

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSize>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace vesk {

class AlertDismissal;
class AppModel;
class CaptureWallpaper;
class RecordingWindowChooser;

// The screen recorder: accepts or refuses a start request, prepares what is recorded (the window, the area or
// the display, the microphone, Vesk's own windows out of the way), sets up the parts' capture and work folder,
// runs its one recording session and mirrors every phase into the application model, then adds the finished
// videos to the library and puts everything back. Main thread only.
class Recorder : public QObject {
    Q_OBJECT
public:
    // What the system audio and microphone choices of one recording are.
    struct Audio {
        bool system = false;
        bool microphone = false;
    };
    // The sound sources of a recording, open, and the sentences of the chosen ones that could not be.
    struct OpenedSound {
        std::shared_ptr<media::RecordingSoundSources> sources;
        QStringList refusals;
        // The sound server took the request and did not answer it.
        bool unanswered = false;
    };

    // What the recorder works with; the platform's unless a test gives its own.
    struct Services {
        std::function<std::shared_ptr<RecordingSegmentSource>(const RecorderSetup&)> segment;
        // Turns the parts into the final files, in the work folder, telling how far it is (0 to 1) while that
        // takes a while.
        std::function<QCoro::Task<RecordingResult>(QList<RecordingPart>, QString, std::function<void(double)>)> finish;
        std::function<QCoro::Task<MicrophoneAccess::Answer>()> microphoneAccess;
        // The area selector; none when the user or `isCancelled` ends it.
        std::function<QCoro::Task<std::optional<QRectF>>(QString prompt, std::function<bool()> isCancelled)> selectRegion;
        // A wait that ends early when the task is cancelled.
        std::function<QCoro::Task<>(std::chrono::milliseconds, std::shared_ptr<CancellableTask>)> sleep;
        // The pointer in global top-left points.
        std::function<QPointF()> pointer;
        // Warms up, off the main thread, what a part recording `configuration` grabs and encodes with, on
        // its shelf; none starts every part cold.
        std::function<void(const ScreenStream::Configuration& configuration)> warmPart;
        // Seconds on the monotonic clock.
        std::function<double()> uptime;
        // Opens the sound sources of a recording named `streamName` (none when no sound is chosen), with the
        // sentences of those that cannot be recorded; `lost` is told, on any thread, when an opened one stops.
        // The main thread goes on meanwhile.
        using SoundOpener = QCoro::Task<OpenedSound>(Audio audio, QString streamName,
                                                     media::PulseAudioSource::FailureHandler lost);
        std::function<SoundOpener> openSound;
    };
    static Services platformServices();


    static Recorder& shared();

    // Once per run, after start-up: opens the encoders once off the main thread and lets them go, so that the
    // first take's first frame does not wait for their code to be loaded and set up.
    void primeEncoding();

    explicit Recorder(Services services = platformServices());

    Services services;

    // Pixel size of the current recording's picture.
    QSize dimensions;
    // A start request was accepted and its preparation has not ended.
    bool starting = false;
    // Vesk's windows off the screen for the recording: the caller's, then those the preparation hid.
    HiddenWindows hiddenWindows;
    // The running preparation.
    std::shared_ptr<CancellableTask> preparation;
    // The chooser of a window recording while the user picks a window.
    QPointer<RecordingWindowChooser> windowChooser;
    QString recordingTitle = QStringLiteral("Screen recording");
    // The recording's work folder.
    std::optional<QString> directory;
    // The restart question is on screen.
    bool confirmingRestart = false;

    // The shell's floating controls: opened as soon as the preparation knows what is recorded (at the press for
    // a display), beside `recorded` (global points) where it can, returning their window, and closed by the
    // reset. Unset when there is no shell.
    std::function<QWidget*(QRectF recorded)> openControls;
    std::function<void()> closeControls;

    RecordingSession& session() { return *session_; }
    const RecordingSession& session() const { return *session_; }

    bool isPreparing() const { return starting || preparation != nullptr; }
    // Not starting, not preparing, and the session is idle with no step running.
    bool isIdle() const;

    // Whether the request was accepted and its preparation started; the preparation reports its own failures
    // in the status line. `target` and `options` come from an all-in-one capture, with the windows it hid.
    bool start(RecordingMode mode, std::optional<UnifiedCaptureTarget> target = std::nullopt,
               std::optional<UnifiedCaptureOptions> options = std::nullopt,
               const QList<QWidget*>& inheritedWindows = {});
    // Cancels a recording that is still being prepared; does nothing otherwise.
    void cancelPreparation();
    // Whether a start asked for while the stopped take was being saved waits for the save to end.
    bool startQueued() const { return queuedStart_ != nullptr; }
    // Gives up that start; the save goes on.
    void withdrawQueuedStart();
    void pauseOrResume();
    // Asks before recording the take again.
    void requestRestart();

    // Mirrors a phase of the session into the application model.
    void update(RecordingSession::Phase phase);
    // Adds what a recording saved to the library, or reports how it ended; then resets.
    QCoro::Task<> completed(RecordingSession::Outcome outcome);
    // Undoes what a recording changed outside the session; the work folder stays when `removeWork` is false.
    void reset(bool removeWork);
    // How much of the take's save is done, from 0 to 1: said while it is saved.
    void saving(double fraction);
    // A sound source of the take stopped while recording: says so, and when, at once and with the result.
    void soundLost(const media::PulseAudioSource::Loss& loss);
    // The sentences about sound the take lost, in order; empty when none was.
    QString soundLossSentences() const;
    // The names of a window recording and of a display or area recording.
    static QString windowTitle(const ScreenWindow& window);
    static QString displayTitle(bool area);

    // The capture of a window, found again in the window list (bottom to top). Throws VeskError.
    static RecorderSetup windowSetup(const QList<ScreenWindow>& windows, const QList<ScreenDisplay>& displays,
                                     const ScreenWindow& chosen, Audio audio, const AppModel& model);
    // The capture of a display or of an area on it (global points), through the content filter of the
    // capture settings over `windows` (bottom to top). Throws VeskError.
    static RecorderSetup displaySetup(const ScreenDisplay& display, const std::optional<QRectF>& area,
                                      const QList<ScreenWindow>& windows, const CaptureWallpaper* wallpaper,
                                      Audio audio, const AppModel& model);
    // 15, 30 or 60 as set, else 30.
    static int frameRate(int setting);

    static QString cancelledSentence();
    static QString savingSentence();
    static QString preparingSentence();

Q_SIGNALS:
    // Every request, before its refusal tests.
    void startRequested(vesk::RecordingMode mode);
    // A preparation has ended, with its take recording or without a take.
    void preparationEnded();

private:
    // A start asked for while the stopped take was being saved.
    struct QueuedStart {
        RecordingMode mode;
        std::optional<UnifiedCaptureTarget> target;
        std::optional<UnifiedCaptureOptions> options;
        QList<QPointer<QWidget>> inheritedWindows;
    };
    // Starts `queued` once the session's save has ended, unless it was withdrawn meanwhile.
    QCoro::Task<> startWhenSaved(std::shared_ptr<QueuedStart> queued);
    QCoro::Task<> prepare(std::shared_ptr<CancellableTask> task, RecordingMode mode,
                          std::optional<UnifiedCaptureTarget> target, Audio audio);
    // Starts opening the recording's sound sources; what it gives is held from `adoptSound` to the reset.
    QCoro::Task<OpenedSound> openSound(const QString& title, Audio audio);
    void adoptSound(OpenedSound opened);
    // Once the microphone has answered and the sources have opened, gives the part being recorded its sound, or
    // the next part when that one has ended; a refusal leaves the take without sound, said with the result.
    QCoro::Task<> hearSound(std::optional<QCoro::Task<MicrophoneAccess::Answer>> asking,
                            std::optional<QCoro::Task<OpenedSound>> opening);
    // The take's running time in seconds, also while its first part records before the take is told so.
    double takeTime() const;
    // `ready`: the steady-clock time from which the take's first part may show the screen.
    void startSession(const RecorderSetup& setup, std::chrono::nanoseconds ready);
    // Lets go of what the take recorded with: its stream and grabber, filter and sound.
    void releaseTake();
    // Has the next part recording `configuration` warmed up on the recording's shelf.
    void warmNextPart(ScreenStream::Configuration configuration);
    // The take sound the next part of the recording in `folder` records into; none without sound.
    std::shared_ptr<media::TakeSound> soundOfNextPart(const QString& folder);
    // A take's sound file in `folder`, noted as begun now. Any thread; throws PlatformError.
    static std::shared_ptr<media::TakeSound> newTakeSound(const QString& folder, const std::vector<QString>& names);
    // What the recording controls say is recorded.
    QString sourceText() const;
    void endQuietly();
    void fail(const std::exception_ptr& error, bool cancelled);
    void showLibrary();
    void refreshFilter();
    // Opens the controls beside `recorded` unless they are open.
    void showControls(const QRectF& recorded);
    void closeControlsNow();
    // Closes the restart question, which no longer applies once the recording ends.
    void dismissRestart();

    std::shared_ptr<RecordingSession> session_ = std::make_shared<RecordingSession>();
    // The work folder of `directory`, held while the recording uses it.
    std::unique_ptr<RecordingWorkFolder> workFolder_;
    // Where the current recording is, for placing the controls.
    QRectF recorded_;
    QPointer<QWidget> controls_;
    // The controls were opened for the current recording and not closed since.
    bool controlsShown_ = false;
    std::shared_ptr<AlertDismissal> restartDismissal_;
    // The content filter of the current display or area recording, and what keeps its window list current.
    std::shared_ptr<RecordingFilter> filter_;
    QTimer filterRefresh_;
    // Where the parts of the current recording find their grabber and encoder warm, and what they record.
    std::shared_ptr<ScreenStream::PartShelf> shelf_;
    std::optional<ScreenStream::Configuration> partConfiguration_;
    // Sound the current take lost while recording, with the take's running time (seconds) at the loss; sound
    // lost in an earlier take is missing from the start of this one.
    QList<std::pair<media::PulseAudioSource::Loss, double>> soundLosses_;
    // The recording's sound sources, what could not be opened of them, and what names them in their reports.
    std::shared_ptr<media::RecordingSoundSources> sound_;
    QStringList soundRefusals_;
    std::shared_ptr<char> soundIdentity_;
    // The sound of the take being recorded.
    std::shared_ptr<media::TakeSound> takeSound_;
    // The sound of the recording's first part, made before that part: none when it could not be.
    std::optional<std::shared_ptr<media::TakeSound>> firstSound_;
    // The sound the take chose.
    Audio audio_;
    // The recording's sound sources are being opened while its first part records, and that part.
    bool soundComing_ = false;
    std::weak_ptr<RecordingSegmentSource> firstPart_;
    // The take of the part made last, counted from 1 in the recording.
    int partTake_ = 0;
    // The take's running time when they came, its sound silent before.
    std::optional<double> soundJoinedAt_;
    // When that part began, on the uptime clock: the take's time counts from then.
    std::optional<double> firstPartAt_;
    // From when the recording may show the screen, until its first part is made.
    std::optional<std::chrono::nanoseconds> firstPartFrom_;
    // The start that waits for the save of the stopped take; none when nothing waits.
    std::shared_ptr<QueuedStart> queuedStart_;
    // Counts accepted start requests: a take being added to the library resets the recorder only while no
    // later one has started.
    std::uint64_t recordings_ = 0;
    // The encoders were primed after start.
    bool primed_ = false;
};

} // namespace vesk
