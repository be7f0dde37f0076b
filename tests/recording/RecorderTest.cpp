// The recorder with fake parts, displays, windows and services on the offscreen platform: its start refusals,
// every way a preparation ends, the capture set-up, the phases it mirrors and how a recording's outcome reaches
// the library.
#include "capture/CaptureController.h"
#include "library/AppModel.h"
#include "library/Files.h"
#include "platform/AlertDismissal.h"
#include "platform/Platform.h"
#include "recording/Recorder.h"
#include "recording/RecordingRestartPrompt.h"
#include "recording/RecordingSoundNote.h"
#include "recording/views/RecordingWindowChooser.h"
#include "support/AwaitTask.h"
#include "support/Eventually.h"
#include "support/FakeAlerts.h"
#include "support/FakeDisplayList.h"
#include "support/FakeRecordingSource.h"
#include "support/FakeScreen.h"
#include "support/FakeScreenAccess.h"
#include "support/PulseAudioSession.h"
#include "ui/VeskWindow.h"

#include <QDir>
#include <QScopeGuard>
#include <QSemaphore>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <tuple>
#include <utility>

#include <sys/stat.h>

namespace vesk::test {

namespace {

using Phase = RecordingSession::Phase;

// A wait the test ends by hand.
struct Gate {
    // No task means the gate does not hold at all, and a finished one stays open. A test that
    // wants another wait has to put in a new task before the step that waits, because the helpers
    // below look at it when they run.
    std::shared_ptr<CancellableTask> task;
    bool held() const { return task && !task->isFinished(); }
    void open()
    {
        // Opening a gate that was never set does nothing, which lets TearDown open all of them
        // without asking which ones the test used.
        if (task) task->finish();
    }
};

QStringList workFolders()
{
    return QDir(RecordingWorkFolder::home()).entryList({QStringLiteral("Vesk-recording-*")}, QDir::Dirs);
}

ScreenWindow window(quint32 id, QString title, std::optional<qint64> pid = vesk::test::otherProcess)
{
    ScreenWindow window;
    window.id = id;
    window.title = std::move(title);
    window.pid = pid;
    window.applicationName = QStringLiteral("Editor");
    // The frame is 640 × 480 at (100, 100) and the client area starts 20 lower, 640 × 460. The
    // difference lets tests tell the two apart: a window recording takes the client size, while
    // the desktop filter goes by the area the whole frame covers.
    window.frameRect = QRect(100, 100, 640, 480);
    window.clientRect = QRect(100, 120, 640, 460);
    window.onScreen = true;
    return window;
}

} // namespace

// Fixture that runs a real Recorder with its services replaced by lambdas that note what they were
// asked and answer from the fixture's fields. A test arranges those fields and gates, starts a
// recording, and reads the effects in AppModel, the library and the noted lists. AppModel and
// Platform are shared by the whole process, so SetUp puts known values in and TearDown waits for
// running work to end before it takes the fakes out.
class RecorderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Platform::setAlerts(alerts);
        Platform::setScreenAccess(access);
        // One display of 1920 × 1080 at the origin. The pointer service answers (300, 200), which
        // lies on it, so a display recording finds this display without further set-up.
        displays->setMonitors({ScreenMonitor{1, QStringLiteral("display"), QRect(0, 0, 1920, 1080), true}});
        Platform::setDisplayList(displays);
        Platform::setWindowList(windows);
        Platform::setScreenGrabber(grabber);
        windows->list = {window(7, QStringLiteral("Notes"))};

        auto& model = AppModel::shared();
        model.setCameraPreviewID(std::nullopt);
        model.setSystemAudio(true);
        model.setMicrophone(false);
        model.setRecordingFPS(30);
        model.setEditableRecordingCursor(false);
        model.setShowRecordingQuickAccess(true);
        model.setIsBusy(false);
        model.onShowLibrary = [this] { ++libraryShown; };
        model.onQuickAccess = nullptr;
        // Library records outlast a test. The ids present now are remembered so that
        // libraryTitled() returns this test's takes alone, even when an earlier test used the same
        // title.
        for (const CaptureItem& item : model.items()) earlier.insert(item.id);

        Recorder::Services services;
        // The setup is noted before the source is made, and one source is made for each setup, so
        // `setups` and `sources.made` run side by side: index 1 in both is the second part of a
        // take.
        services.segment = [this](const RecorderSetup& setup) -> std::shared_ptr<RecordingSegmentSource> {
            setups.append(setup);
            return sources.factory()();
        };
        // The lambda is not a coroutine itself; it returns the task of a member function. A
        // suspended save therefore refers to the fixture and to its own copied arguments, never to
        // the lambda's captures. The other asynchronous services below are built the same way.
        services.finish = [this](QList<RecordingPart> parts, QString directory, std::function<void(double)>) -> QCoro::Task<RecordingResult> {
            finished.append(directory);
            return finishWith(parts.size());
        };
        services.microphoneAccess = [this]() -> QCoro::Task<MicrophoneAccess::Answer> {
            ++microphoneAsks;
            return answer(microphoneGate, microphoneAnswer);
        };
        services.selectRegion = [this](QString prompt, std::function<bool()>) -> QCoro::Task<std::optional<QRectF>> {
            prompts.append(prompt);
            return choose(regionGate, region);
        };
        // The requested time is ignored: a wait ends at once, or when the test opens the gate. The
        // task that would cut it short is ignored as well, so after cancelPreparation() a held
        // wait still has to be released by the test.
        services.sleep = [this](std::chrono::milliseconds, std::shared_ptr<CancellableTask>) -> QCoro::Task<> {
            ++sleeps;
            return wait(sleepGate);
        };
        services.pointer = [] { return QPointF(300, 200); };
        // The take's running time is measured by this value, so a test adds seconds to `now`
        // instead of waiting.
        services.uptime = [this] { return now; };
        services.openSound = [this](Recorder::Audio audio, QString streamName, media::PulseAudioSource::FailureHandler lost) {
            soundOpened.append({audio.system, audio.microphone, streamName});
            // The loss handler is kept so that a test can report a lost source itself. The sources
            // are given no handler of their own and are not opened here, so no sound server is
            // needed.
            soundLost = std::move(lost);
            auto sources = std::make_shared<media::RecordingSoundSources>(audio.system, audio.microphone, streamName, nullptr);
            // `sound` is a weak pointer: it does not keep the sources alive, so lock() returning
            // null shows that the recorder and its parts have let them go.
            sound = sources;
            return opened(soundGate, Recorder::OpenedSound{sources, soundRefusals, soundUnanswered});
        };
        recorder = std::make_unique<Recorder>(services);
        recorder->openControls = [this](QRectF recorded) -> QWidget* {
            controlsOpened.append(recorded);
            return controls.get();
        };
        recorder->closeControls = [this] { ++controlsClosed; };
    }

    void TearDown() override
    {
        // The order matters. Cancelling ends the session, then hanging sources and closed gates
        // are released so that suspended work can finish, and only then can the recorder become
        // idle. It is destroyed while the fakes are still installed, and Platform is cleared last.
        recorder->session().cancel();
        for (const auto& source : sources.made) source->release();
        for (Gate* gate : {&microphoneGate, &soundGate, &regionGate, &sleepGate, &finishGate}) gate->open();
        EXPECT_TRUE(eventually([&] { return recorder->isIdle(); }));
        // A take stopped by the test is still being added: it must not land in the next test's library.
        EXPECT_TRUE(eventually([&] { return !AppModel::shared().saving(); }));
        recorder.reset();
        // These flags and the callback live in shared objects. A test that stopped early at a
        // failed assertion may have left a flag set, which would refuse later starts, and the
        // callback points to this fixture.
        CaptureController::shared().capturing = false;
        auto& model = AppModel::shared();
        model.setScrolling(false);
        model.onShowLibrary = nullptr;
        for (const QString& folder : workFolders()) QDir(QDir(RecordingWorkFolder::home()).filePath(folder)).removeRecursively();
        Platform::setDisplayList(nullptr);
        Platform::setWindowList(nullptr);
        Platform::setScreenGrabber(nullptr);
        Platform::setScreenAccess(nullptr);
        Platform::setAlerts(nullptr);
    }

    // The sound sources and the take's sound part `index` records: given when it was made, or heard once the
    // sources had opened after it was.
    std::pair<std::shared_ptr<media::RecordingSoundSources>, std::shared_ptr<media::TakeSound>> soundOfPart(size_t index) const
    {
        // Valid only while `setups` and `sources.made` hold the same parts, since one index is
        // used for both; a test that clears one before calling this has to clear the other.
        const FakeRecordingSource& source = *sources.made.at(index);
        if (source.heard) return *source.heard;
        const ScreenStream::Configuration& configuration = setups.at(qsizetype(index)).configuration;
        return {configuration.sound, configuration.takeSound};
    }

    static QCoro::Task<Recorder::OpenedSound> opened(Recorder::OpenedSound sound) { co_return sound; }
    // The sources open once the gate opens, as they do once the sound server answers.
    static QCoro::Task<Recorder::OpenedSound> opened(Gate& gate, Recorder::OpenedSound sound)
    {
        if (gate.task) co_await gate.task->ended();
        co_return sound;
    }
    // The recorder opens real sound sources, on the sound server this process is served by.
    void openRealSound()
    {
        // Replaces the service on the recorder, so it has to be called before start(). Unlike the
        // one from SetUp it passes the loss handler on and calls open(), whose returned sentences
        // tell which sources could not be opened.
        recorder->services.openSound = [](Recorder::Audio audio, QString streamName, media::PulseAudioSource::FailureHandler lost) {
            auto sources = std::make_shared<media::RecordingSoundSources>(audio.system, audio.microphone, streamName, std::move(lost));
            const QStringList refusals = sources->open();
            return opened(Recorder::OpenedSound{sources, refusals});
        };
    }
    QCoro::Task<MicrophoneAccess::Answer> answer(Gate& gate, MicrophoneAccess::Answer granted)
    {
        // The answer was copied when the microphone was asked for, so changing `microphoneAnswer`
        // while the gate is held has no effect on that request.
        if (gate.task) co_await gate.task->ended();
        co_return granted;
    }
    QCoro::Task<std::optional<QRectF>> choose(Gate& gate, std::optional<QRectF> chosen)
    {
        if (gate.task) co_await gate.task->ended();
        // With a gate the region is read after it opens, so a test can change the choice while the
        // selection is up; without one, the value passed at the call is used.
        co_return gate.task ? region : chosen;
    }
    QCoro::Task<> wait(Gate& gate)
    {
        if (gate.task) co_await gate.task->ended();
    }
    QCoro::Task<RecordingResult> finishWith(qsizetype parts)
    {
        // Holding here keeps the session in its saving phase. One file is returned for each
        // recorded part, in the folder the recorder holds at that moment, so the files have to be
        // made before the recorder lets go of its folder.
        if (finishGate.task) co_await finishGate.task->ended();
        RecordingResult result;
        for (qsizetype index = 0; index < parts; ++index) result.files.append(videoFile());
        if (soundKeptOff) {
            const QString kept = QDir(*recorder->directory).filePath(QStringLiteral("sound-1.mp4"));
            Files::writeAtomically(kept, QByteArray(1000, 's'));
            result.keptSound = kept;
            result.warning = QStringLiteral("The sound is kept.");
        }
        co_return result;
    }

    // A stand-in video in the current work folder.
    QString videoFile()
    {
        const QString path = QDir(recorder->directory.value_or(QDir::tempPath()))
                                 .filePath(QStringLiteral("joined-%1.mp4").arg(++videos));
        Files::writeAtomically(path, QByteArray(1000, 'v'));
        return path;
    }

    bool start(RecordingMode mode, std::optional<UnifiedCaptureTarget> target = std::nullopt)
    {
        return recorder->start(mode, std::move(target));
    }

    // The preparation has ended, however it ended.
    void expectPreparationEnded()
    {
        EXPECT_TRUE(eventually([&] { return !recorder->isPreparing(); }));
        EXPECT_FALSE(recorder->windowChooser);
        EXPECT_FALSE(AppModel::shared().preparingRecording());
    }

    void expectAllReset()
    {
        // Also expects that no work folder is left on disk, so it does not fit a test whose
        // recording is kept for the user.
        EXPECT_TRUE(eventually([&] { return recorder->isIdle(); }));
        EXPECT_TRUE(workFolders().isEmpty()) << workFolders().join(' ').toStdString();
        EXPECT_FALSE(recorder->directory);
        EXPECT_FALSE(AppModel::shared().recording());
    }

    QList<CaptureItem> libraryTitled(const QString& prefix) const
    {
        QList<CaptureItem> found;
        for (const CaptureItem& item : AppModel::shared().items()) {
            // The title is matched by its beginning, which also finds the parts of a take, such as
            // `Three files — Part 2` for `Three files`. The order is the library's own.
            if (!earlier.contains(item.id) && item.title.startsWith(prefix)) found.append(item);
        }
        return found;
    }

    std::shared_ptr<FakeAlerts> alerts = std::make_shared<FakeAlerts>();
    std::shared_ptr<FakeScreenAccess> access = std::make_shared<FakeScreenAccess>(true);
    std::shared_ptr<FakeDisplayList> displays = std::make_shared<FakeDisplayList>();
    std::shared_ptr<FakeWindowList> windows = std::make_shared<FakeWindowList>();
    std::shared_ptr<FakeScreenGrabber> grabber = std::make_shared<FakeScreenGrabber>();
    FakeRecordingSources sources;
    QList<RecorderSetup> setups;
    // Each opening of a recording's sound: system audio, microphone, stream name.
    QList<std::tuple<bool, bool, QString>> soundOpened;
    media::PulseAudioSource::FailureHandler soundLost;
    std::weak_ptr<media::RecordingSoundSources> sound;
    QStringList soundRefusals;
    bool soundUnanswered = false;
    QStringList finished;
    QStringList prompts;
    Gate microphoneGate;
    Gate soundGate;
    Gate regionGate;
    Gate sleepGate;
    Gate finishGate;
    MicrophoneAccess::Answer microphoneAnswer = MicrophoneAccess::Answer::granted;
    std::optional<QRectF> region = QRectF(100, 100, 400, 300);
    double now = 1000;
    int libraryShown = 0;
    int videos = 0;
    int microphoneAsks = 0;
    int sleeps = 0;
    // The save keeps the take's sound in the work folder, off the pictures.
    bool soundKeptOff = false;
    // The library's records from before the test.
    QSet<QUuid> earlier;
    QList<QRectF> controlsOpened;
    int controlsClosed = 0;
    // The controls' window, where a test shows one.
    std::unique_ptr<QWidget> controls;
    // Declared last and so destroyed first: its services and callbacks point into the members
    // above.
    std::unique_ptr<Recorder> recorder;
};

TEST_F(RecorderTest, EveryPhaseSetsItsFlagsAndStatusLine)
{
    struct Row {
        Phase phase;
        bool recording, preparing, paused, transition;
        std::optional<int> countdown;
        bool finalizing;
        const char* status;
    };
    // The phases are handed to update() directly, with no session running. The order of the rows
    // matters: idle writes no status of its own, so the last row still shows the saving line left
    // by finishing. A countdown of 0 is still a value and differs from none; it changes the line
    // to the one for the next take.
    const Row rows[] = {
        {Phase::restarting(3), true, false, false, true, 3, false, "Restarting in 3… · Capture is stopped"},
        {Phase::restarting(1), true, false, false, true, 1, false, "Restarting in 1… · Capture is stopped"},
        {Phase::restarting(0), true, false, false, true, 0, false, "Preparing the next take…"},
        {Phase::starting, false, true, false, false, std::nullopt, false, "Starting your recording…"},
        {Phase::recording, true, false, false, false, std::nullopt, false,
         "Recording. Pause or stop from the Vesk controls or the tray."},
        {Phase::pausing, true, false, false, true, std::nullopt, false, "Pausing screen and audio…"},
        {Phase::paused, true, false, true, false, std::nullopt, false,
         "Recording paused. Resume when you're ready, or stop and save."},
        {Phase::resuming, true, false, false, true, std::nullopt, false, "Resuming your recording…"},
        {Phase::finishing, true, false, false, false, std::nullopt, true, "Saving your recording…"},
        {Phase::idle, false, false, false, false, std::nullopt, false, "Saving your recording…"},
    };
    auto& model = AppModel::shared();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.status);
        recorder->update(row.phase);
        EXPECT_EQ(model.recording(), row.recording);
        EXPECT_EQ(model.preparingRecording(), row.preparing);
        EXPECT_EQ(model.recordingPaused(), row.paused);
        EXPECT_EQ(model.recordingTransition(), row.transition);
        EXPECT_EQ(model.recordingRestartCountdown(), row.countdown);
        EXPECT_EQ(model.finalizingRecording(), row.finalizing);
        EXPECT_EQ(model.status(), QString::fromUtf8(row.status));
    }
}

TEST_F(RecorderTest, TheClockRunsOnlyWhileRecordingAndTheControlsOpenOnce)
{
    auto& model = AppModel::shared();
    model.setRecording(false);
    model.setRecordingTake(1);
    model.setRecordingElapsed({});
    recorder->update(Phase::recording);
    // The pair is the moment the clock was started, or none while it stands, and the seconds
    // gathered before that.
    EXPECT_EQ(model.recordingElapsed(), (RecordingElapsed{1000.0, 0}));
    now += 10;
    recorder->update(Phase::pausing);
    EXPECT_EQ(model.recordingElapsed(), (RecordingElapsed{std::nullopt, 10}));
    now += 5;
    recorder->update(Phase::paused);
    recorder->update(Phase::resuming);
    EXPECT_EQ(model.recordingElapsed(), (RecordingElapsed{std::nullopt, 10}));
    recorder->update(Phase::recording);
    // Recording ran from 1000 to 1010, so 10 seconds are kept; the 5 seconds of pause are left out
    // and the clock starts again at 1015. At 1020 the take would have run 10 + 5 = 15 seconds.
    EXPECT_EQ(model.recordingElapsed(), (RecordingElapsed{1015.0, 10}));
    EXPECT_EQ(controlsOpened.size(), 1) << "a resume opens no second panel";

    // A take other than the model's starts the clock again.
    model.setRecordingTake(2);
    // The session's take is 1 while the model says 2. The mismatch is what marks a new take: the
    // model's number is corrected and the gathered 10 seconds go back to 0.
    recorder->update(Phase::recording);
    EXPECT_EQ(model.recordingTake(), 1);
    EXPECT_EQ(model.recordingElapsed(), (RecordingElapsed{1015.0, 0}));
    recorder->reset(true);
    EXPECT_EQ(controlsClosed, 1);

    // The controls of the next take open while it is prepared: its time and number are its own from then on.
    model.setRecordingTake(3);
    sleepGate.task = std::make_shared<CancellableTask>();
    ASSERT_TRUE(start(RecordingMode::display));
    ASSERT_TRUE(eventually([&] { return sleeps == 1; }));
    EXPECT_EQ(controlsOpened.size(), 2);
    EXPECT_EQ(model.recordingElapsed(), RecordingElapsed{});
    EXPECT_EQ(model.recordingTake(), 1);
    recorder->cancelPreparation();
    // The wait does not notice the cancellation by itself, so the gate has to open before the
    // preparation can end.
    sleepGate.open();
    expectPreparationEnded();
}

// Sound a take loses is told at once with the take's running time, and again with the saved result; both sources
// lost as the sound server stops make one sentence.
TEST_F(RecorderTest, LostSoundIsToldWithItsTimeWhileRecordingAndAfter)
{
    auto& model = AppModel::shared();
    model.setRecordingTake(1);
    model.setRecordingElapsed({});
    recorder->recordingTitle = QStringLiteral("Screen recording");
    recorder->update(Phase::recording);
    now += 63.4;
    // The loss is stamped on the steady clock, while the take's time runs on the fixture's `now`.
    // Stamped at this moment, it falls 63.4 seconds into the take, which is told as 1:03.
    const auto lostAt = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch());
    using Device = media::PulseAudioSource::Device;
    const QString stopped = QStringLiteral("The sound server stopped");
    recorder->soundLost({Device::SystemAudio, lostAt, stopped});
    // Same moment and same reason as the loss before, so the two are joined into one sentence that
    // names both sources.
    recorder->soundLost({Device::Microphone, lostAt, stopped});
    const QString sentence =
        QStringLiteral("The sound server stopped at 1:03: this recording has no system audio or microphone audio from then on.");
    EXPECT_EQ(model.status(), sentence);
    EXPECT_EQ(model.recordingSource(), QStringLiteral("Screen recording · Sound lost at 1:03"));

    recorder->directory = RecordingWorkFolder::create(RecordingWorkFolder::home())->path();
    recorder->dimensions = QSize(1280, 720);
    test::awaitTask(recorder->completed(RecordingSession::Outcome::saved(RecordingResult{{videoFile()}, QStringLiteral("Camera overlay skipped.")})));
    EXPECT_EQ(model.status(), sentence + QStringLiteral(" Camera overlay skipped."));
    EXPECT_EQ(recorder->soundLossSentences(), QString());
}

// The sound sources open once, before the hide wait, and every part records them: a resume waits for no device. A
// source that cannot open is told with the result, as is one lost later, from its moment; the sources close with
// the recording.
TEST_F(RecorderTest, TheSoundSourcesAreHeldFromThePreparationToTheEnd)
{
    auto& model = AppModel::shared();
    model.setMicrophone(true);
    soundRefusals = {QStringLiteral("Vesk could not record the microphone: the sound server has no such device. "
                                    "This recording has no microphone audio.")};
    sleepGate.task = std::make_shared<CancellableTask>();
    ASSERT_TRUE(start(RecordingMode::display));
    // The preparation now stands in the wait before the first part, so whatever has been opened by
    // this line was opened ahead of it.
    ASSERT_TRUE(eventually([&] { return sleeps == 1 && sleepGate.held(); }));
    EXPECT_EQ(soundOpened.size(), 1) << "opened before the wait";
    sleepGate.open();
    ASSERT_TRUE(eventually([&] { return recorder->session().phase() == Phase::recording; }));
    recorder->pauseOrResume();
    ASSERT_TRUE(eventually([&] { return recorder->session().phase() == Phase::paused; }));
    recorder->pauseOrResume();
    ASSERT_TRUE(eventually([&] { return recorder->session().phase() == Phase::recording; }));

    EXPECT_EQ(soundOpened, (QList<std::tuple<bool, bool, QString>>{{true, true, QStringLiteral("Vesk — Screen recording")}}));
    ASSERT_EQ(setups.size(), 2);
    ASSERT_TRUE(sound.lock());
    EXPECT_EQ(soundOfPart(0).first, sound.lock());
    // The second part is given the open sources in its configuration and need not hear them later;
    // the first may have got them either way, so soundOfPart() looks in both places.
    EXPECT_FALSE(setups[1].configuration.soundLater);
    EXPECT_EQ(setups[1].configuration.sound, sound.lock());

    // 75.5 seconds are told as 1:15: the time is cut to whole seconds, not rounded.
    now += 75.5;
    const auto lostAt = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch());
    std::thread([&] { soundLost({media::PulseAudioSource::Device::SystemAudio, lostAt, QStringLiteral("The sound server stopped")}); })
        .join();
    const QString lost = QStringLiteral("The sound server stopped at 1:15: this recording has no system audio from then on.");
    ASSERT_TRUE(eventually([&] { return model.status() == lost; })) << model.status().toStdString();

    // The noted configurations hold shared pointers to the sound sources. Without this line they
    // would keep the sources alive, and the check at the end that they have closed would fail.
    setups.clear();
    ASSERT_TRUE(recorder->session().stop());
    // The take is added to the library after the session has ended; the sentence comes once it is in.
    const QString saved = soundRefusals.front() + QLatin1Char(' ') + lost;
    ASSERT_TRUE(eventually([&] { return recorder->isIdle() && model.status() == saved; })) << model.status().toStdString();
    EXPECT_FALSE(sound.lock()) << "the sources close with the recording";
    model.setMicrophone(false);
}

// The take records from its first part's first picture, before the microphone has answered and the sources have
// opened: the part hears the sources once they have opened, and the take's time counts from that part's start.
TEST_F(RecorderTest, TheFirstPartRecordsWhileItsSoundOpens)
{
    auto& model = AppModel::shared();
    model.setMicrophone(true);
    microphoneGate.task = std::make_shared<CancellableTask>();
    ASSERT_TRUE(start(RecordingMode::display));
    ASSERT_TRUE(eventually([&] { return recorder->session().phase() == Phase::recording; })) << "the take waited for the microphone";
    EXPECT_FALSE(recorder->isPreparing());
    ASSERT_EQ(setups.size(), 1);
    // `soundLater` tells the part that its sound will be handed over after it has opened. Until
    // then it has heard nothing and records pictures alone.
    EXPECT_TRUE(setups[0].configuration.soundLater);
    EXPECT_FALSE(sources.made[0]->heard);
    now += 2;
    microphoneGate.open();
    ASSERT_TRUE(eventually([&] { return sources.made[0]->heard.has_value(); }));
    EXPECT_EQ(sources.made[0]->heard->first, sound.lock());
    // The sound came two seconds in, yet the start stays at 1000, the moment the part began; late
    // sound must not move the take's clock.
    EXPECT_EQ(model.recordingElapsed().started, std::optional(1000.0));
    model.setMicrophone(false);
}

// The sound never decides whether pictures are kept: a take stopped before its sound came, or whose microphone was
// refused, is saved with its pictures and says it has no sound; sound that comes while the take is paused goes to
// the part after the pause, and sound that came late says from when it is there.
TEST_F(RecorderTest, ATakeIsKeptWhateverItsSoundDoes)
{
    auto& model = AppModel::shared();
    const QString refused = QStringLiteral("Microphone access was denied. Turn off Microphone to record without it.");
    struct Case {
        const char* name;
        // The microphone's answer; none with the microphone off.
        std::optional<MicrophoneAccess::Answer> microphone;
        // What happens while the take records, before it is stopped.
        std::function<void()> meanwhile;
        QString said;
        // The part whose sound it is, if any.
        std::optional<size_t> heardBy;
    };
    // A fatal assertion inside this lambda leaves the lambda and not the test, which is why the
    // loop below asks HasFatalFailure() after running it.
    const auto pauseAndResume = [&](std::function<void()> paused) {
        recorder->pauseOrResume();
        ASSERT_TRUE(eventually([&] { return recorder->session().phase() == Phase::paused; }));
        paused();
        recorder->pauseOrResume();
        ASSERT_TRUE(eventually([&] { return recorder->session().phase() == Phase::recording && sources.made.size() == 2; }));
    };
    using Answer = MicrophoneAccess::Answer;
    // The rows differ in when the sound comes and to which part. In `came in a pause` part 0 has
    // ended without sound and part 1 gets it, and no sentence is expected; in `came late` the gate
    // opens at 25.2 seconds, told as 0:25, and part 0 hears it from then on. With the microphone
    // off the sentences name system audio alone.
    const Case cases[] = {
        {"never came", {}, [] {}, QStringLiteral("The sound server did not answer, so this recording has no system audio."), {}},
        {"refused", Answer::denied, [&] { microphoneGate.open(); },
         refused + QStringLiteral(" This recording has no system audio or microphone audio."), {}},
        // The server held both requests until the client gave up on them: one sentence, not one for each source.
        {"not answered", Answer::unanswered,
         [&] {
             microphoneGate.open();
             soundGate.open();
         },
         QStringLiteral("The sound server did not answer, so this recording has no system audio or microphone audio."), {}},
        {"came in a pause", {}, [&] { pauseAndResume([&] { soundGate.open(); }); }, {}, 1},
        {"came late", {}, [&] {
             now += 25.2;
             soundGate.open();
         },
         QStringLiteral("The sound server answered only at 0:25: this recording has no system audio before then."), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sources.made.clear();
        setups.clear();
        model.setMicrophone(c.microphone.has_value());
        microphoneAnswer = c.microphone.value_or(Answer::granted);
        soundUnanswered = microphoneAnswer == Answer::unanswered;
        microphoneGate.task = std::make_shared<CancellableTask>();
        // Both gates are closed anew for each round. The rows with the microphone off leave its
        // gate closed, and `came late` still gets its sound, so nothing may wait for an answer
        // there.
        soundGate.task = std::make_shared<CancellableTask>();
        model.setStatus(QString());
        ASSERT_TRUE(start(RecordingMode::display));
        ASSERT_TRUE(eventually([&] { return recorder->session().phase() == Phase::recording; }));
        c.meanwhile();
        if (HasFatalFailure()) return;
        // Some rows expect that no part gets sound, and there is nothing to wait for in that case;
        // turning the event loop a fixed number of times gives a wrong hand-over the chance to
        // show.
        for (int turn = 0; turn < 20; ++turn) QCoreApplication::processEvents();
        const std::shared_ptr<media::RecordingSoundSources> heard = sound.lock();
        for (size_t index = 0; index < sources.made.size(); ++index) {
            // An empty `heardBy` equals no index, so every part then has to be without the
            // sources. For a value of 1, part 0 must not have them and part 1 must.
            EXPECT_EQ(heard && soundOfPart(index).first == heard, c.heardBy == index) << "part " << index;
        }
        ASSERT_TRUE(recorder->session().stop());
        ASSERT_TRUE(eventually([&] { return recorder->isIdle() && !model.saving(); }));
        if (c.said.isEmpty()) EXPECT_FALSE(model.status().contains(QStringLiteral("sound"))) << model.status().toStdString();
        else EXPECT_EQ(model.status(), c.said);
        // `&c - cases` is the index of the row. The takes of earlier rows stay in the library, so
        // after row 2 at least three have to be there.
        EXPECT_TRUE(libraryTitled(QStringLiteral("Screen recording")).size() > &c - cases) << "the take is in the library";
        // Rows that did not open a gate may still have work suspended on it; it is let go before
        // the next round replaces the tasks.
        microphoneGate.open();
        soundGate.open();
    }
    soundUnanswered = false;
    model.setMicrophone(false);
    microphoneAnswer = MicrophoneAccess::Answer::granted;
}

// The pause-or-resume press is never lost while a part opens: it asks for the opposite of what the take is
// heading for, and the session acts on it once that part records. A resume opens the next part while the part
// before still finishes.
TEST_F(RecorderTest, APauseOrResumePressWhileAPartOpensOrClosesIsKept)
{
    using Step = FakeRecordingSource::Step;
    // The first part hangs twice, once while it opens and once while it finishes; the second hangs
    // while it opens. release() lets a source go on to its next step, so the test decides in which
    // state a press arrives.
    sources.scripts = {FakeRecordingSource::Script{Step::hang, Step::hang}, FakeRecordingSource::Script{Step::hang}};
    ASSERT_TRUE(start(RecordingMode::display));
    const auto& session = recorder->session();
    ASSERT_TRUE(eventually([&] { return sources.made.size() == 1 && sources.last().hanging(); }));
    // The part has not opened yet, but the take is heading for recording, so this press asks for a
    // pause.
    recorder->pauseOrResume();
    sources.last().release();
    ASSERT_TRUE(eventually([&] { return session.phase() == Phase::paused && sources.last().hanging(); }));
    // The take is paused although its first part is still finishing, so this press asks for a
    // resume and the second part opens beside it.
    recorder->pauseOrResume();
    ASSERT_TRUE(eventually([&] { return sources.made.size() == 2 && sources.last().hanging(); }));
    EXPECT_EQ(session.phase(), Phase::resuming);
    sources.last().release();
    ASSERT_TRUE(eventually([&] { return session.phase() == Phase::recording; }));
    EXPECT_EQ(sources.made.size(), 2u);
    EXPECT_TRUE(sources.made.at(0)->hanging()) << "the part before still finishes";
    sources.made.at(0)->release();
}

// The sources stay open through a restart: what they lost in the take before is missing from the new one's start.
TEST_F(RecorderTest, SoundLostBeforeANewTakeIsMissingFromItsStart)
{
    auto& model = AppModel::shared();
    model.setRecordingTake(1);
    model.setRecordingElapsed({});
    recorder->update(Phase::recording);
    now += 12;
    const auto lostAt = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch());
    recorder->soundLost({media::PulseAudioSource::Device::Microphone, lostAt, QStringLiteral("The sound server stopped")});
    // The session's take is 1, so a 2 in the model makes the next update count as the start of a
    // new take, at 1012. The loss came 12 seconds into the old take and belongs to the time up to
    // this start, so it is told as 0:00 of the new one.
    model.setRecordingTake(2);
    recorder->update(Phase::recording);
    EXPECT_EQ(recorder->soundLossSentences(),
              QStringLiteral("The sound server stopped at 0:00: this recording has no microphone audio from then on."));
    recorder->reset(true);
}

TEST_F(RecorderTest, SavedFilesEnterTheLibraryUnderTheirTitles)
{
    auto& model = AppModel::shared();
    struct Case {
        const char* title;
        int files;
        std::optional<QString> warning;
        bool quickAccess;
        QStringList expected;
        int libraryShown;
    };
    // One file under quick access does not open the library, while a warning does so once even
    // then. Three files without quick access show it four times, one more than there are files.
    // Several files get part numbers in their titles; a single one keeps the plain title.
    const Case cases[] = {
        {"One file", 1, std::nullopt, true, {"One file"}, 0},
        {"Three files", 3, std::nullopt, false, {"Three files — Part 1", "Three files — Part 2", "Three files — Part 3"}, 4},
        {"Warned", 1, QStringLiteral("Camera overlay skipped."), true, {"Warned"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        model.setShowRecordingQuickAccess(c.quickAccess);
        libraryShown = 0;
        recorder->recordingTitle = QString::fromUtf8(c.title);
        recorder->directory = RecordingWorkFolder::create(RecordingWorkFolder::home())->path();
        recorder->dimensions = QSize(1280, 720);
        RecordingResult result;
        for (int file = 0; file < c.files; ++file) result.files.append(videoFile());
        result.warning = c.warning;
        test::awaitTask(recorder->completed(RecordingSession::Outcome::saved(result)));

        QStringList titles;
        for (const CaptureItem& item : libraryTitled(QString::fromUtf8(c.title))) {
            // The library lists the last added file first; prepending turns the list back into the
            // order of the parts.
            titles.prepend(item.title);
            EXPECT_TRUE(item.isVideo);
            EXPECT_EQ(QSize(item.width, item.height), QSize(1280, 720));
        }
        EXPECT_EQ(titles, c.expected);
        EXPECT_EQ(libraryShown, c.libraryShown);
        if (c.warning) { EXPECT_EQ(model.status(), *c.warning); }
        EXPECT_TRUE(workFolders().isEmpty());
    }
}

TEST_F(RecorderTest, AFailingAddKeepsTheWorkFolderAndStopsTheLoop)
{
    auto& model = AppModel::shared();
    recorder->recordingTitle = QStringLiteral("Kept take");
    const QString folder = RecordingWorkFolder::create(RecordingWorkFolder::home())->path();
    recorder->directory = folder;
    const QString first = videoFile();
    // A path inside the folder at which no file is written, so that adding the second of the three
    // files fails.
    const QString missing = QDir(folder).filePath(QStringLiteral("gone.mp4"));
    const QString third = videoFile();
    model.setIsBusy(true);
    test::awaitTask(recorder->completed(RecordingSession::Outcome::saved(RecordingResult{{first, missing, third}, std::nullopt})));

    const auto added = libraryTitled(QStringLiteral("Kept take"));
    ASSERT_EQ(added.size(), 1);
    // The title already counts the part although just one file got in: numbering depends on how
    // many files the result has, not on how many were added.
    EXPECT_EQ(added[0].title, QStringLiteral("Kept take — Part 1"));
    // The start of the status is compared and the rest left open, because more text follows the
    // folder's path.
    EXPECT_TRUE(model.status().startsWith(
        QStringLiteral("Could not add every recorded part to the library. Your recording files are retained in ") + folder
        + QStringLiteral(". ")))
        << model.status().toStdString();
    EXPECT_FALSE(model.isBusy());
    // The third file was never added, since the loop ended at the second; it has to remain on
    // disk, as the library holds no copy of it.
    EXPECT_TRUE(QFile::exists(third));
    EXPECT_EQ(model.keptRecordingFolder(), folder) << "shown in the library window";
    EXPECT_FALSE(recorder->directory);
    EXPECT_EQ(libraryShown, 1);
    model.setKeptRecordingFolder(std::nullopt);
    QDir(folder).removeRecursively();
}

TEST_F(RecorderTest, FailedAndCancelledRecordingsSayWhyAndRemoveTheirWork)
{
    auto& model = AppModel::shared();
    recorder->directory = RecordingWorkFolder::create(RecordingWorkFolder::home())->path();
    model.setIsBusy(true);
    test::awaitTask(recorder->completed(RecordingSession::Outcome::failed(std::make_exception_ptr(VeskError(QStringLiteral("Disk full."))))));
    EXPECT_EQ(model.status(), QStringLiteral("Disk full."));
    EXPECT_FALSE(model.isBusy());
    EXPECT_TRUE(workFolders().isEmpty());

    recorder->directory = RecordingWorkFolder::create(RecordingWorkFolder::home())->path();
    test::awaitTask(recorder->completed(RecordingSession::Outcome::cancelled()));
    EXPECT_EQ(model.status(), Recorder::cancelledSentence());
    EXPECT_TRUE(workFolders().isEmpty());
    EXPECT_EQ(libraryShown, 2);
}

TEST_F(RecorderTest, StartRefusals)
{
    auto& model = AppModel::shared();
    // The camera preview is named even when another refusal applies too.
    model.setCameraPreviewID(QUuid::createUuid());
    // A second refusal is made to apply at the same time. The sentence must still be the one about
    // the preview, so that check has to come before this one.
    recorder->starting = true;
    EXPECT_FALSE(start(RecordingMode::display));
    EXPECT_EQ(model.status(), QStringLiteral("Close the camera preview before starting a recording."));
    model.setCameraPreviewID(std::nullopt);
    model.setStatus(QStringLiteral("unchanged"));

    // Each entry switches one refusal on or off. The loop turns it off again before the next, so a
    // single condition is in force in each round and its refusal can't be credited to another.
    const std::function<void(bool)> busy[] = {
        [&](bool on) { recorder->starting = on; },
        [&](bool on) { recorder->preparation = on ? std::make_shared<CancellableTask>() : nullptr; },
        [&](bool on) { model.setScrolling(on); },
        [&](bool on) { CaptureController::shared().capturing = on; },
        [&](bool on) { access->granted = !on; },
    };
    for (const auto& set : busy) {
        set(true);
        EXPECT_FALSE(start(RecordingMode::display));
        set(false);
    }
    EXPECT_TRUE(setups.isEmpty());

    // A target of another kind than the mode, after screen access was checked.
    model.setStatus(QStringLiteral("unchanged"));
    const FrozenDisplay display(1, QRectF(0, 0, 1920, 1080), 1);
    // The kind of the target has to match the mode. An area target in display mode is refused
    // without a status line and leaves no preparation behind.
    EXPECT_FALSE(start(RecordingMode::display, UnifiedCaptureTarget::area(display, QRectF(10, 10, 200, 100))));
    EXPECT_EQ(model.status(), QStringLiteral("unchanged"));
    EXPECT_FALSE(recorder->isPreparing());

    // A running session refuses too.
    ASSERT_TRUE(start(RecordingMode::display));
    ASSERT_TRUE(eventually([&] { return recorder->session().phase() == Phase::recording; }));
    EXPECT_FALSE(start(RecordingMode::area));
}

TEST_F(RecorderTest, ADisplayRecordingRunsFromRequestToLibrary)
{
    auto& model = AppModel::shared();
    auto* own = new QWidget;
    own->show();
    ASSERT_TRUE(start(RecordingMode::display));
    EXPECT_EQ(model.status(), QStringLiteral("Preparing your recording…"));
    EXPECT_TRUE(model.preparingRecording());
    ASSERT_TRUE(eventually([&] { return model.recording() && !recorder->isPreparing(); }));
    EXPECT_FALSE(own->isVisible()) << "Vesk's own windows leave the screen";
    EXPECT_EQ(model.recordingSource(), QStringLiteral("Screen recording"));
    ASSERT_EQ(setups.size(), 1);
    const RecorderSetup& setup = setups[0];
    EXPECT_EQ(setup.configuration.sourceRect, QRect(0, 0, 1920, 1080));
    EXPECT_EQ(setup.configuration.size, QSize(1920, 1080));
    EXPECT_EQ(setup.configuration.streamName, QStringLiteral("Vesk — Screen recording"));
    EXPECT_TRUE(setup.configuration.capturesAudio);
    EXPECT_FALSE(setup.configuration.captureMicrophone);
    EXPECT_FALSE(setup.pointerTarget) << "the cursor is drawn in";
    EXPECT_FALSE(setup.cameraDevice);
    EXPECT_EQ(controlsOpened, QList<QRectF>{QRectF(0, 0, 1920, 1080)});
    const QString folder = *recorder->directory;
    EXPECT_EQ(setup.directory, folder);
    EXPECT_EQ(QFileInfo(folder).absolutePath(), QDir(qEnvironmentVariable("XDG_CACHE_HOME")).filePath(QStringLiteral("Vesk")));
    EXPECT_FALSE(RecordingWorkFolder::claim(folder)) << "the recording holds its work folder";

    ASSERT_TRUE(recorder->session().stop());
    // The take reaches the library once its files are in place, after the session has ended.
    ASSERT_TRUE(eventually([&] {
        return recorder->isIdle() && !model.recording() && !libraryTitled(QStringLiteral("Screen recording")).isEmpty();
    }));
    EXPECT_EQ(finished, QStringList{folder});
    const auto added = libraryTitled(QStringLiteral("Screen recording"));
    ASSERT_FALSE(added.isEmpty());
    EXPECT_EQ(added.first().title, QStringLiteral("Screen recording"));
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_TRUE(own->isVisible()) << "and come back";
    EXPECT_EQ(controlsClosed, 1);
    delete own;
}

// Sound the save could not put under the pictures stays in the work folder, which recovery then leaves alone.
TEST_F(RecorderTest, SoundKeptOffThePicturesKeepsItsFolder)
{
    auto& model = AppModel::shared();
    soundKeptOff = true;
    ASSERT_TRUE(start(RecordingMode::display));
    ASSERT_TRUE(eventually([&] { return model.recording() && !recorder->isPreparing(); }));
    const QString folder = *recorder->directory;
    ASSERT_TRUE(recorder->session().stop());
    ASSERT_TRUE(eventually([&] { return recorder->isIdle() && !libraryTitled(QStringLiteral("Screen recording")).isEmpty(); }));
    EXPECT_EQ(model.status(), QStringLiteral("The sound is kept."));
    EXPECT_TRUE(QFile::exists(QDir(folder).filePath(QStringLiteral("sound-1.mp4"))));
    // The recording is over and the recorder has let go of the folder, yet a claim still fails:
    // keeping it for the user has to outlast the take.
    EXPECT_FALSE(RecordingWorkFolder::claim(folder)) << "kept for the user";
    EXPECT_EQ(model.keptRecordingFolder(), folder) << "shown in the library window";
    EXPECT_EQ(libraryShown, 1);
    EXPECT_FALSE(recorder->directory);
    model.setKeptRecordingFolder(std::nullopt);
}

// The controls come as soon as what is recorded is known, long before the first frame: at the press for a
// display, once chosen for an area; they go when the preparation ends without a recording.
TEST_F(RecorderTest, TheControlsComeOnceWhatIsRecordedIsKnown)
{
    sleepGate.task = std::make_shared<CancellableTask>();
    ASSERT_TRUE(start(RecordingMode::display));
    ASSERT_TRUE(eventually([&] { return sleeps == 1; }));
    // The take is held in the wait before its first part, so the controls are known to have opened
    // from the display's rectangle alone.
    EXPECT_EQ(controlsOpened, QList<QRectF>{QRectF(0, 0, 1920, 1080)});
    EXPECT_TRUE(setups.isEmpty()) << "no part opened yet";
    recorder->cancelPreparation();
    sleepGate.open();
    expectPreparationEnded();
    EXPECT_EQ(controlsClosed, 1);

    sleepGate.task = nullptr;
    regionGate.task = std::make_shared<CancellableTask>();
    ASSERT_TRUE(start(RecordingMode::area));
    ASSERT_TRUE(eventually([&] { return prompts.size() == 1; }));
    EXPECT_EQ(controlsOpened.size(), 1) << "none while the area is chosen";
    regionGate.open();
    ASSERT_TRUE(eventually([&] { return controlsOpened.size() == 2; }));
    EXPECT_EQ(controlsOpened.last(), *region);
    ASSERT_TRUE(eventually([&] { return AppModel::shared().recording(); }));
    EXPECT_EQ(controlsOpened.size(), 2) << "the first frame opens no second panel";
    ASSERT_TRUE(recorder->session().stop());
    ASSERT_TRUE(eventually([&] { return recorder->isIdle(); }));

    // A display composed without Vesk's windows records without waiting for them to leave the screen.
    grabber->composed = true;
    // Counted from zero for this take: with a composed display the wait service must not be called
    // at all.
    sleeps = 0;
    ASSERT_TRUE(start(RecordingMode::display));
    ASSERT_TRUE(eventually([&] { return AppModel::shared().recording(); }));
    EXPECT_EQ(sleeps, 0);
    grabber->composed = false;
}

// The first part's grabber and encoder warm up at the press, while the recording is still prepared, for what the
// part records and on the shelf the parts take them from; the next part's warm up as soon as a pause begins.
TEST_F(RecorderTest, EachPartWarmsUpBeforeItOpens)
{
    QList<ScreenStream::Configuration> warmed;
    recorder->services.warmPart = [&](const ScreenStream::Configuration& configuration) { warmed.append(configuration); };
    sleepGate.task = std::make_shared<CancellableTask>();
    ASSERT_TRUE(start(RecordingMode::display));
    ASSERT_TRUE(eventually([&] { return sleeps == 1; }));
    // At this point one warm-up has been asked for and no part opened, so the part's source can't
    // be what asked for it.
    ASSERT_EQ(warmed.size(), 1);
    EXPECT_TRUE(setups.isEmpty());
    const auto steadyNow = [] {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch());
    };
    // Taken while the wait is still held, that is, while Vesk's windows may still be on screen.
    // The first part's `earliest` must not lie before this moment, or the take could open with a
    // picture that shows them.
    const std::chrono::nanoseconds hidden = steadyNow();
    sleepGate.open();
    ASSERT_TRUE(eventually([&] { return AppModel::shared().recording(); }));
    ASSERT_EQ(setups.size(), 1);
    // A copy, because the list grows when the take is resumed and a reference into it might then
    // no longer hold.
    const ScreenStream::Configuration part = setups[0].configuration;
    // The take may open with what was grabbed while the rest was prepared, once Vesk's windows had left the screen.
    ASSERT_TRUE(part.earliest);
    EXPECT_GE(*part.earliest, hidden);
    EXPECT_LE(*part.earliest, steadyNow());
    EXPECT_EQ(warmed[0].sourceRect, part.sourceRect);
    EXPECT_EQ(warmed[0].size, part.size);
    EXPECT_EQ(warmed[0].framesPerSecond, part.framesPerSecond);
    EXPECT_EQ(warmed[0].queueDepth, part.queueDepth);
    ASSERT_TRUE(part.grabbers);
    // Both configurations have to point to the same shelf; a grabber warmed on another one would
    // not be there for the part to take.
    EXPECT_EQ(warmed[0].grabbers, part.grabbers);

    const auto& session = recorder->session();
    recorder->pauseOrResume();
    ASSERT_TRUE(eventually([&] { return session.phase() == Phase::paused; }));
    // The second warm-up comes with the pause and not with the resume, so it has the length of the
    // pause to finish.
    ASSERT_EQ(warmed.size(), 2);
    EXPECT_EQ(warmed[1].grabbers, part.grabbers);
    recorder->pauseOrResume();
    ASSERT_TRUE(eventually([&] { return session.phase() == Phase::recording && setups.size() == 2; }));
    EXPECT_EQ(setups[1].configuration.grabbers, part.grabbers);
    EXPECT_FALSE(setups[1].configuration.earliest) << "a resumed part begins at its press";
}

// The session is idle while a saved take is added to the library, so a new take can start then: it records
// and stops like any other, and the first take's save leaves it alone.
TEST_F(RecorderTest, ATakeStartedWhileThePreviousOneIsAddedIsItsOwn)
{
    auto& model = AppModel::shared();
    auto gate = std::make_shared<QSemaphore>(0);
    auto held = std::make_shared<std::atomic<int>>(0);
    // The store stops at its first step until the semaphore is released once. Each step that gets
    // through gives the permit back at once, so a single release opens the way for all later
    // steps. The callback holds shared pointers, so the semaphore and the counter last as long as
    // it does.
    model.store().checkpoint = [gate, held](const LibraryStore::Step&) {
        ++*held;
        gate->acquire();
        gate->release();
    };
    // Runs even when an assertion leaves the test early. Without the release the store would stay
    // blocked and TearDown would wait in vain for the save.
    const auto releaseStore = qScopeGuard([&] {
        gate->release();
        model.store().checkpoint = nullptr;
    });

    ASSERT_TRUE(start(RecordingMode::display));
    ASSERT_TRUE(eventually([&] { return model.recording() && !recorder->isPreparing(); }));
    const QString first = *recorder->directory;
    ASSERT_TRUE(recorder->session().stop());
    // Other library work may reach the held store first: the take is being added once its session is idle.
    ASSERT_TRUE(eventually([&] { return *held > 0 && recorder->session().isIdle(); })) << "the first take is being added";
    ASSERT_TRUE(start(RecordingMode::area));
    ASSERT_TRUE(eventually([&] { return model.recording() && !recorder->isPreparing(); }));
    const QString second = *recorder->directory;
    EXPECT_NE(second, first);
    EXPECT_EQ(controlsClosed, 1) << "the first take's controls made way";
    EXPECT_EQ(controlsOpened.size(), 2);

    gate->release();
    ASSERT_TRUE(eventually([&] { return libraryTitled(QStringLiteral("Screen recording")).size() == 1; }));
    // Once let go, the first take finishes its own cleanup. It must remove its own folder alone
    // and leave the folder, controls and sound of the second take as they are.
    ASSERT_TRUE(eventually([&] { return !QFileInfo::exists(first); }));
    EXPECT_TRUE(model.recording()) << "the second take still records";
    EXPECT_EQ(recorder->session().phase(), Phase::recording);
    EXPECT_TRUE(QFileInfo::exists(second));
    EXPECT_EQ(recorder->directory, second);
    EXPECT_EQ(controlsClosed, 1);
    EXPECT_TRUE(sound.lock()) << "its sound sources are held";

    ASSERT_TRUE(recorder->session().stop());
    ASSERT_TRUE(eventually([&] { return !libraryTitled(QStringLiteral("Area recording")).isEmpty(); }));
    // The reset follows the add.
    ASSERT_TRUE(eventually([&] { return controlsClosed == 2 && !QFileInfo::exists(second); }));
    EXPECT_TRUE(recorder->isIdle());
    EXPECT_FALSE(model.recording());
    EXPECT_EQ(finished, (QStringList{first, second}));
    EXPECT_EQ(libraryTitled(QStringLiteral("Screen recording")).size(), 1);
}

// A start asked for while the stopped take is being saved is the next take: the controls say so, and it starts as
// soon as the save has ended. Withdrawn meanwhile, nothing starts.
TEST_F(RecorderTest, AStartAskedForWhileATakeIsSavedStartsOnceItIs)
{
    auto& model = AppModel::shared();
    const auto stopAndHoldTheSave = [&] {
        // The gate is closed before the stop, so the save can't slip through. There is one sound
        // opening for each take and one entry in `finished` for each save, so equal sizes show
        // that the save of the current take has begun.
        finishGate.task = std::make_shared<CancellableTask>();
        ASSERT_TRUE(eventually([&] { return model.recording() && !recorder->isPreparing(); }));
        ASSERT_TRUE(recorder->session().stop());
        ASSERT_TRUE(eventually([&] { return finishGate.held() && finished.size() == soundOpened.size(); }));
    };
    ASSERT_TRUE(start(RecordingMode::display));
    stopAndHoldTheSave();
    if (HasFatalFailure()) return;
    const QString first = *recorder->directory;
    ASSERT_TRUE(start(RecordingMode::area));
    // start() returns true for a start that waits, so startQueued() is what tells it from one that
    // runs.
    EXPECT_TRUE(recorder->startQueued());
    EXPECT_EQ(model.status(), QStringLiteral("Saving your recording… The next recording starts as soon as this one is saved."));
    EXPECT_FALSE(start(RecordingMode::display)) << "one start waits";
    finishGate.open();
    // `recording` alone could still mean the first take, which counts as recording while it is
    // saved; a different folder shows that the second one runs.
    ASSERT_TRUE(eventually([&] { return model.recording() && recorder->directory && *recorder->directory != first; }));
    EXPECT_FALSE(recorder->startQueued());
    EXPECT_EQ(prompts.size(), 1) << "the area was asked for";
    EXPECT_EQ(soundOpened.size(), 2);

    stopAndHoldTheSave();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(start(RecordingMode::display));
    // Withdrawing takes back the addition to the status line as well, and the save goes on
    // undisturbed.
    recorder->withdrawQueuedStart();
    EXPECT_EQ(model.status(), QStringLiteral("Saving your recording…"));
    finishGate.open();
    ASSERT_TRUE(eventually([&] { return recorder->isIdle() && !model.recording(); }));
    EXPECT_EQ(soundOpened.size(), 2) << "no third take";
    EXPECT_TRUE(eventually([&] { return libraryTitled(QStringLiteral("Area recording")).size() == 1; }));
}

TEST_F(RecorderTest, AnAreaRecordingAsksForTheAreaAndTheMicrophone)
{
    auto& model = AppModel::shared();
    model.setMicrophone(true);
    model.setEditableRecordingCursor(true);
    model.setCameraEnabled(true);
    model.setCameraDeviceID(QString());
    microphoneGate.task = std::make_shared<CancellableTask>();
    ASSERT_TRUE(start(RecordingMode::area));
    ASSERT_TRUE(eventually([&] { return microphoneAsks == 1; }));
    EXPECT_TRUE(prompts.isEmpty()) << "the microphone comes first";
    microphoneGate.open();
    ASSERT_TRUE(eventually([&] { return model.recording(); }));
    EXPECT_EQ(prompts, QStringList{QStringLiteral("Drag to choose the recording area · Esc to cancel")});
    ASSERT_EQ(setups.size(), 1);
    EXPECT_EQ(setups[0].title, QStringLiteral("Area recording"));
    EXPECT_EQ(setups[0].configuration.sourceRect, QRect(100, 100, 400, 300));
    EXPECT_TRUE(setups[0].configuration.captureMicrophone);
    EXPECT_FALSE(setups[0].configuration.showsCursor);
    // With the editable cursor on, the pointer is left out of the pictures and followed
    // separately, with the recorded rectangle as its target.
    ASSERT_TRUE(setups[0].pointerTarget);
    EXPECT_EQ(setups[0].pointerTarget->rectangle, QRectF(100, 100, 400, 300));
    EXPECT_FALSE(setups[0].configuration.earliest) << "the cursor file starts with the part, and so do its pictures";
    // `cameraDevice` is an optional: an empty string asks for the default camera, while no value
    // means no camera, as in the display recording above.
    EXPECT_EQ(setups[0].cameraDevice, QString()) << "an empty camera id is still a camera";
    EXPECT_EQ(model.recordingSource(), QStringLiteral("Area recording · Camera on"));
    model.setCameraEnabled(false);
    model.setEditableRecordingCursor(false);
}

TEST_F(RecorderTest, CancellingEndsEveryStageOfThePreparation)
{
    auto& model = AppModel::shared();
    struct Stage {
        const char* name;
        RecordingMode mode;
        std::function<void()> hold;
        std::function<bool()> holding;
        std::function<void()> release;
        bool libraryShown;
    };
    // For each stage `hold` runs before the start, `holding` tells when the stage is reached, and
    // `release` ends the wait after the cancellation. The chooser and the hanging first part have
    // nothing to release, so there the cancellation itself has to end the stage. Backing out of
    // choosing a window or an area does not show the library; cancelling in the other two stages
    // does.
    const Stage stages[] = {
        {"window chooser", RecordingMode::window, [] {}, [&] { return recorder->windowChooser && recorder->windowChooser->window(); },
         [] {}, false},
        {"wait", RecordingMode::display, [&] { sleepGate.task = std::make_shared<CancellableTask>(); },
         [&] { return sleeps > 0; }, [&] { sleepGate.open(); }, true},
        {"area selection", RecordingMode::area,
         [&] {
             regionGate.task = std::make_shared<CancellableTask>();
             region.reset();
         },
         [&] { return !prompts.isEmpty(); }, [&] { regionGate.open(); }, false},
        {"first part", RecordingMode::display,
         [&] { sources.scripts = {FakeRecordingSource::Script{FakeRecordingSource::Step::hang}}; },
         [&] { return recorder->session().phase() == Phase::starting; }, [] {}, true},
    };
    auto* own = new QWidget;
    for (const Stage& stage : stages) {
        SCOPED_TRACE(stage.name);
        own->show();
        libraryShown = 0;
        stage.hold();
        ASSERT_TRUE(start(stage.mode));
        ASSERT_TRUE(eventually(stage.holding));
        recorder->cancelPreparation();
        stage.release();
        expectPreparationEnded();
        expectAllReset();
        EXPECT_EQ(model.status(), Recorder::cancelledSentence());
        EXPECT_EQ(libraryShown > 0, stage.libraryShown) << model.status().toStdString() << libraryShown;
        EXPECT_TRUE(own->isVisible());
        model.setMicrophone(false);
        // Counters, prompts and gates are cleared for the next stage; its `holding` check could
        // otherwise be true before the stage is reached.
        microphoneAsks = 0;
        sleeps = 0;
        prompts.clear();
        microphoneGate = {};
        sleepGate = {};
        regionGate = {};
        region = QRectF(100, 100, 400, 300);
        sources.scripts.clear();
    }
    delete own;
}

TEST_F(RecorderTest, PreparationFailuresAreReportedAndUndone)
{
    auto& model = AppModel::shared();
    struct Case {
        const char* name;
        RecordingMode mode;
        std::function<void()> arrange;
        QString status;
    };
    // Two rows rest on numbers: the pointer at (300, 200) lies outside a display of 200 × 100, and
    // an area from 1700 that is 400 wide ends at 2100, past the right edge at 1920.
    const Case cases[] = {
        // Asked before the area is chosen, and so before any picture: a take records on without its sound.
        {"microphone denied", RecordingMode::area,
         [&] {
             model.setMicrophone(true);
             microphoneAnswer = MicrophoneAccess::Answer::denied;
         },
         QStringLiteral("Microphone access was denied. Turn off Microphone to record without it.")},
        {"no sound server", RecordingMode::area,
         [&] {
             model.setMicrophone(true);
             microphoneAnswer = MicrophoneAccess::Answer::noSoundServer;
         },
         QStringLiteral("No sound server is running, so the microphone cannot be recorded: start one, or turn off "
                        "Microphone to record without it.")},
        {"no display under the pointer", RecordingMode::display,
         [&] { displays->setMonitors({ScreenMonitor{1, QStringLiteral("display"), QRect(0, 0, 200, 100), true}}); },
         QStringLiteral("No display is available for that recording area.")},
        {"area across the display's edge", RecordingMode::area, [&] { region = QRectF(1700, 100, 400, 300); },
         QStringLiteral("Keep the entire recording area on one display.")},
        {"no window to record", RecordingMode::window, [&] { windows->list.clear(); },
         RecordingWindowChooser::noWindowsSentence()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        libraryShown = 0;
        model.setIsBusy(true);
        c.arrange();
        // start() still returns true here: these failures come up during the preparation, so they
        // arrive through the status and not through the return value.
        ASSERT_TRUE(start(c.mode));
        expectPreparationEnded();
        expectAllReset();
        EXPECT_EQ(model.status(), c.status);
        EXPECT_FALSE(model.isBusy());
        EXPECT_EQ(libraryShown, 1);
        model.setMicrophone(false);
        microphoneAnswer = MicrophoneAccess::Answer::granted;
        region = QRectF(100, 100, 400, 300);
        displays->setMonitors({ScreenMonitor{1, QStringLiteral("display"), QRect(0, 0, 1920, 1080), true}});
        windows->list = {window(7, QStringLiteral("Notes"))};
    }
}

TEST_F(RecorderTest, AWindowTargetMustStillBeThere)
{
    UnifiedCaptureWindow gone;
    gone.id = 99;
    gone.processID = qint32(vesk::test::otherProcess);
    // The same id, but another process's: not the window that was chosen.
    windows->list.append(window(99, QStringLiteral("Other"), vesk::test::otherProcess + 1));
    // The target is accepted by start() and compared with the current window list during the
    // preparation; both the id and the process have to match.
    ASSERT_TRUE(start(RecordingMode::window, UnifiedCaptureTarget::window(gone)));
    expectPreparationEnded();
    expectAllReset();
    EXPECT_EQ(AppModel::shared().status(), QStringLiteral("That window is no longer available. Choose another window."));
    EXPECT_TRUE(setups.isEmpty());
}

TEST_F(RecorderTest, TheFrameRateIsOneTheStreamOffers)
{
    // 15, 30 and 60 pass unchanged, while 24, 0 and -5 become 30. A setting in between is not
    // lowered to the next rate below, which would turn 24 into 15.
    const std::pair<int, int> rates[] = {{24, 30}, {60, 60}, {0, 30}, {-5, 30}, {15, 15}, {30, 30}};
    auto& model = AppModel::shared();
    const ScreenDisplay display{1, QStringLiteral("display"), QRectF(0, 0, 1920, 1080), 1, QRect(0, 0, 1920, 1080)};
    for (const auto& [setting, expected] : rates) {
        model.setRecordingFPS(setting);
        EXPECT_EQ(Recorder::displaySetup(display, std::nullopt, {}, nullptr, {}, model).configuration.framesPerSecond, expected)
            << setting;
    }
    model.setRecordingFPS(30);
}

TEST_F(RecorderTest, DisplayRecordingsPaintTheCaptureSettingsOverEachFrame)
{
    auto& model = AppModel::shared();
    model.setCleanDesktop(true);
    model.setCaptureBackground(QStringLiteral("Ocean"));
    const ScreenDisplay display{1, QStringLiteral("display"), QRectF(0, 0, 1920, 1080), 1, QRect(0, 0, 1920, 1080)};
    ScreenWindow own = window(8, QStringLiteral("Vesk · Recording"));
    own.own = true;
    own.frameRect = QRect(600, 500, 100, 100);
    // An area from (500, 400): the other program's window at (100, 100, 640, 480) reaches into it.
    RecorderSetup setup = Recorder::displaySetup(display, QRectF(500, 400, 300, 300), {window(7, QStringLiteral("Notes"))},
                                                 nullptr, {}, model);
    // The settings change after the setup was built. The filter must keep painting what was chosen
    // then, so these new values must not show in the frames below.
    model.setCleanDesktop(false);
    model.setCaptureBackground(QStringLiteral("Midnight"));
    ASSERT_TRUE(setup.filter && setup.configuration.filter);

    const QRgb ocean = QColor::fromRgbF(0.17f, 0.31f, 0.43f).rgb();
    QImage frame(300, 300, QImage::Format_RGB32);
    frame.fill(Qt::red);
    // The second argument is where the frame lies on screen, so pixel (50, 50) is (550, 450),
    // inside the window; (150, 150) is (650, 550), inside it too; and (280, 250) is (780, 650),
    // beyond its right edge at 740 and on the bare desktop. The frame is painted in place, which
    // is why it is filled with red again before each use.
    setup.configuration.filter(frame, QPoint(500, 400));
    EXPECT_EQ(frame.pixel(50, 50), QColor(Qt::red).rgb()) << "the other window stays";
    EXPECT_EQ(frame.pixel(150, 150), QColor(Qt::red).rgb());
    EXPECT_EQ(frame.pixel(280, 250), ocean) << "the desktop becomes the background";

    // The controls open over the window: the next list leaves them out too.
    setup.filter->refresh({window(7, QStringLiteral("Notes")), own});
    frame.fill(Qt::red);
    setup.configuration.filter(frame, QPoint(500, 400));
    EXPECT_EQ(frame.pixel(50, 50), QColor(Qt::red).rgb());
    // The point (650, 550) lies in the own window, which covers 600 to 700 across and 500 to 600
    // down, so it is painted over though the other window covers it too.
    EXPECT_EQ(frame.pixel(150, 150), ocean) << "own window over the other one";
    EXPECT_EQ(frame.pixel(280, 250), ocean);
    ASSERT_TRUE(setup.configuration.composition);
    // composition() follows the refreshed list and names the windows to draw: here the other
    // program's window alone.
    EXPECT_EQ(setup.configuration.composition()->only, QSet<quint32>{7});

    // Frames built from the windows' own pictures: the controls are not drawn, so nothing is painted over them.
    grabber->composed = true;
    setup = Recorder::displaySetup(display, QRectF(500, 400, 300, 300), {window(7, QStringLiteral("Notes")), own}, nullptr,
                                   {}, model);
    frame.fill(Qt::red);
    setup.configuration.filter(frame, QPoint(500, 400));
    EXPECT_EQ(frame.pixel(150, 150), QColor(Qt::red).rgb());
    // Here the windows to leave out are listed and not those to draw, so `only` has no value and
    // the filter has nothing to paint where the own window lies.
    EXPECT_EQ(setup.configuration.composition()->leftOut, QSet<quint32>{8});
    EXPECT_FALSE(setup.configuration.composition()->only.has_value());
    EXPECT_TRUE(setup.configuration.leavesOutOwnWindows) << "ours opening later are left out as they open";

    // A window recording is not filtered.
    const RecorderSetup windowed = Recorder::windowSetup({window(7, QStringLiteral("Notes"))}, {display},
                                                         window(7, QStringLiteral("Notes")), {}, model);
    EXPECT_FALSE(windowed.configuration.filter);
    EXPECT_FALSE(windowed.configuration.leavesOutOwnWindows);
}

TEST_F(RecorderTest, WindowTitlesAreCutAtOneHundredTwentyCharacters)
{
    auto& model = AppModel::shared();
    model.setEditableRecordingCursor(true);
    // Each character is two code points: a letter and a combining accent.
    QString long300;
    // Each `e` with its accent takes two QChars, so 120 characters are 240 of them, which is the
    // length kept below. A cut at 120 QChars would keep 60 letters.
    for (int index = 0; index < 300; ++index) long300 += QStringLiteral("e\u0301");
    const QList<ScreenDisplay> screens = Platform::displayList().displays();
    ScreenWindow titled = window(7, long300);
    RecorderSetup setup = Recorder::windowSetup({titled}, screens, titled, {}, model);
    EXPECT_EQ(setup.title, QStringLiteral("Window recording — ") + long300.left(240));
    EXPECT_EQ(setup.configuration.window, 7u);
    EXPECT_EQ(setup.configuration.size, QSize(640, 460));

    // No title, no application name and no process: the title falls back to the word Window, and
    // the pointer target carries -1 for the process.
    ScreenWindow bare = window(8, QString(), std::nullopt);
    bare.applicationName.clear();
    setup = Recorder::windowSetup({bare}, screens, bare, {}, model);
    EXPECT_EQ(setup.title, QStringLiteral("Window recording — Window"));
    ASSERT_TRUE(setup.pointerTarget);
    EXPECT_EQ(setup.pointerTarget->pid, -1);

    // The same id owned by another process is not the chosen window.
    ScreenWindow moved = window(7, QStringLiteral("Notes"), 1);
    EXPECT_THROW(Recorder::windowSetup({moved}, screens, titled, {}, model), VeskError);
    model.setEditableRecordingCursor(false);
}

// Work folders live in the user's cache, on disk and kept across a restart: a folder kept for the user is not
// emptied at boot, and a long take does not fill a temporary folder held in memory.
TEST_F(RecorderTest, EachRecordingGetsItsOwnPrivateWorkFolderInTheUsersCache)
{
    QTemporaryDir fresh;
    // The old value is captured when the guard is made, before the variable is changed below, and
    // is put back however the test ends. home() has to follow the variable as it stands at the
    // call, so the change takes effect at once.
    const auto restore = qScopeGuard([earlier = qgetenv("XDG_CACHE_HOME")] { qputenv("XDG_CACHE_HOME", earlier); });
    // Made private where missing, down to the folder of the recordings.
    qputenv("XDG_CACHE_HOME", QFile::encodeName(fresh.filePath(QStringLiteral("missing/cache"))));
    const QString home = RecordingWorkFolder::home();
    EXPECT_EQ(home, fresh.filePath(QStringLiteral("missing/cache/Vesk")));
    EXPECT_EQ(RecordingWorkFolder::places(), (QStringList{home, QDir::tempPath()}));
    const QString first = RecordingWorkFolder::create(home)->path();
    const QString second = RecordingWorkFolder::create(home)->path();
    EXPECT_NE(first, second);
    for (const QString& folder : {fresh.filePath(QStringLiteral("missing")), QFileInfo(home).path(), home, first, second}) {
        SCOPED_TRACE(folder.toStdString());
        struct stat status {};
        ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &status), 0);
        // The mask keeps the permission bits and drops the file type stored in the same number;
        // 0700 means that the owner alone may enter, read and write.
        EXPECT_EQ(status.st_mode & 0777, 0700u);
    }
    for (const QString& folder : {first, second}) EXPECT_EQ(QFileInfo(folder).absolutePath(), home);
    EXPECT_EQ(QDir(home).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 2);
}

TEST_F(RecorderTest, RestartAsksFirstAndOnlyTheSecondButtonRestarts)
{
    // The first argument is the number of the take, the second whether it is paused. The latter
    // decides the last sentence: to keep the take paused, or to keep recording it.
    const Alert prompt = RecordingRestartPrompt::make(2, true);
    EXPECT_EQ(prompt.message, QStringLiteral("Restart this recording?"));
    EXPECT_EQ(prompt.informativeText,
              QStringLiteral("Take 2 will be replaced once the new capture starts, using the same screen area, audio and "
                             "camera settings. A three-second countdown gives you time to get ready. Stop during the "
                             "countdown to save the previous take. Cancel to keep this take paused."));
    EXPECT_EQ(prompt.buttons, (QStringList{"Cancel", "Restart take"}));
    EXPECT_TRUE(RecordingRestartPrompt::make(1, false).informativeText.endsWith(
        QStringLiteral("Cancel to keep recording this take.")));

    ASSERT_TRUE(start(RecordingMode::display));
    ASSERT_TRUE(eventually([&] { return recorder->session().phase() == Phase::recording; }));
    // Answers are positions in the button list: the first question gets Cancel and the take
    // records on, the second gets Restart take.
    alerts->answers = {0, 1};
    recorder->requestRestart();
    EXPECT_EQ(recorder->session().phase(), Phase::recording);
    recorder->requestRestart();
    // The kind is compared and not the whole phase, because a restarting phase also carries its
    // countdown, which changes as time passes.
    EXPECT_EQ(recorder->session().phase().kind, Phase::Kind::restarting);
    EXPECT_EQ(alerts->shown.size(), 2);
    EXPECT_FALSE(recorder->confirmingRestart);

    // Pausing does nothing while the restart runs.
    recorder->pauseOrResume();
    EXPECT_EQ(recorder->session().phase().kind, Phase::Kind::restarting);
}

// A restart completes the earlier take's sound beside the new take's, each noted when it began: a crash before the
// new take replaces the earlier one leaves all of both, and tells them apart.
TEST_F(RecorderTest, ARestartCompletesTheEarlierTakesSoundAndNotesEachTake)
{
    if (!PulseAudioSession::available()) GTEST_SKIP() << "no PulseAudio programs";
    PulseAudioSession server;
    ASSERT_TRUE(server.isRunning()) << "PulseAudio did not start";
    // The process has to be pointed to this server before the recorder opens any sound, which a
    // start brings about.
    server.serveThisProcess();
    openRealSound();
    ASSERT_TRUE(start(RecordingMode::display));
    // The take records from its first picture; its sound comes once the sources have opened.
    ASSERT_TRUE(eventually([&] { return recorder->session().phase() == Phase::recording && sources.made.at(0)->heard; }));
    alerts->answers = {1};
    recorder->requestRestart();
    // The countdown takes three seconds.
    ASSERT_TRUE(eventually([&] { return recorder->session().take() == 2; }));
    ASSERT_EQ(setups.size(), 2);
    EXPECT_FALSE(setups[1].configuration.earliest) << "nothing of the take it replaces opens the new one";
    const std::shared_ptr<media::TakeSound> earlier = soundOfPart(0).second;
    const std::shared_ptr<media::TakeSound> next = soundOfPart(1).second;
    ASSERT_TRUE(earlier && next);
    EXPECT_NE(earlier->path(), next->path());
    // A sound file appears under its path once it is complete, so the earlier take's exists and
    // the new take's, still being recorded, does not.
    EXPECT_TRUE(eventually([&] { return QFileInfo(earlier->path()).isFile(); })) << "the earlier take's sound is complete";
    EXPECT_FALSE(QFileInfo::exists(next->path())) << "the new take's is still recorded";
    // The time each sound began can be read without the sound file itself, so it is there for the
    // new take as well, whose file does not exist yet.
    const std::optional<QDateTime> earlierBegan = RecordingSoundNote::started(earlier->path());
    const std::optional<QDateTime> nextBegan = RecordingSoundNote::started(next->path());
    ASSERT_TRUE(earlierBegan && nextBegan);
    EXPECT_LT(*earlierBegan, *nextBegan);
    // Ended while its sound server runs.
    recorder->session().cancel();
    // `server` is destroyed when this function returns, before TearDown runs, so the recording has
    // to be over by then.
    EXPECT_TRUE(eventually([&] { return recorder->isIdle(); }));
}

// The take's sound sources open while the recording is prepared; a preparation that ends without a recording
// (the area selection cancelled) leaves no work folder behind.
TEST_F(RecorderTest, APreparationEndedWhileItsSoundOpensLeavesNothing)
{
    if (!PulseAudioSession::available()) GTEST_SKIP() << "no PulseAudio programs";
    PulseAudioSession server;
    ASSERT_TRUE(server.isRunning()) << "PulseAudio did not start";
    server.serveThisProcess();
    openRealSound();
    // No region is how the selection answers when it is cancelled. There is no gate, so the answer
    // comes at once, while the real sources may still be opening.
    region = std::nullopt;
    ASSERT_TRUE(start(RecordingMode::area));
    expectPreparationEnded();
    expectAllReset();
    EXPECT_EQ(AppModel::shared().status(), Recorder::cancelledSentence());
    EXPECT_TRUE(setups.isEmpty());
}

// The controls stay above every window: the question opens clear of them, wherever they are.
TEST_F(RecorderTest, TheRestartQuestionOpensClearOfTheControls)
{
    controls = std::make_unique<QWidget>();
    controls->setGeometry(400, 600, 480, 126);
    ASSERT_TRUE(start(RecordingMode::display));
    ASSERT_TRUE(eventually([&] { return recorder->session().phase() == Phase::recording; }));
    // Shown as the shell shows them once the recording records.
    controls->show();
    recorder->requestRestart();
    ASSERT_EQ(alerts->shown.size(), 1);
    // The rectangle includes the window's frame, not just its contents, because the frame would
    // cover the question as well.
    EXPECT_EQ(alerts->shown[0].clearOf, controls->frameGeometry());

    controls->hide();
    recorder->requestRestart();
    ASSERT_EQ(alerts->shown.size(), 2);
    EXPECT_TRUE(alerts->shown[1].clearOf.isEmpty()) << "hidden controls cover nothing";
}

// However the recording ends while the question is up, the question closes, and its answer restarts nothing.
TEST_F(RecorderTest, TheRestartQuestionClosesWhenTheRecordingEnds)
{
    struct Route {
        const char* name;
        std::function<void()> end;
    };
    const Route routes[] = {
        {"stop", [this] { recorder->session().stop(); }},
        {"cancel", [this] { recorder->session().cancel(); }},
        {"failure", [this] { sources.made.back()->reportFailure(); }},
    };
    for (const Route& route : routes) {
        SCOPED_TRACE(route.name);
        ASSERT_TRUE(start(RecordingMode::display));
        ASSERT_TRUE(eventually([&] { return recorder->session().phase() == Phase::recording; }));
        bool closed = false;
        alerts->answers = {1};
        // Runs inside requestRestart(), while the question is up. It ends the recording there and
        // waits for the question to be dismissed, so `closed` is set before requestRestart()
        // returns.
        alerts->whileShown = [&](const Alert& alert) {
            ASSERT_TRUE(alert.dismissal);
            route.end();
            closed = eventually([&] { return alert.dismissal->isDismissed(); });
        };
        recorder->requestRestart();
        EXPECT_TRUE(closed);
        EXPECT_FALSE(recorder->confirmingRestart);
        // The prepared answer was Restart take. It must still be in the list, or the question
        // closed by the end of the recording was answered after all.
        EXPECT_EQ(alerts->answers, QList<int>{1}) << "the closed question took no answer";
        EXPECT_NE(recorder->session().phase().kind, Phase::Kind::restarting);
        EXPECT_TRUE(eventually([&] { return recorder->isIdle(); }));
        // The callback refers to `closed` and `route` of this round, so it is removed before they
        // go out of scope.
        alerts->whileShown = nullptr;
        alerts->answers.clear();
    }
}

} // namespace vesk::test
