// The quit checks in their order, with fake alerts answering.
#include "app/ShellTest.h"

#include "capture/scrolling/ScrollingCapture.h"
#include "editor/canvas/EditorWindow.h"
#include "editor/document/EditorDocument.h"
#include "library/Json.h"
#include "library/VeskError.h"
#include "platform/AlertDismissal.h"
#include "platform/UserDefaults.h"
#include "quickaccess/QuickAccessController.h"
#include "recording/edit/RecordingProjectStore.h"
#include "recording/views/RecordingWindowChooser.h"
#include "support/FakePreviewPlayer.h"
#include "support/MediaFixture.h"
#include "videoeditor/model/VideoEditorModel.h"
#include "videoeditor/views/RecordingEditorWindow.h"
#include "support/FakeScreenAccess.h"
#include "support/FakeScrollingSources.h"
#include "ui/VeskWindow.h"

#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <memory>

using namespace vesk;
using Reply = AppDelegate::TerminateReply;

namespace {

// Puts busy states straight into the app's shared controllers, asks the delegate to quit, and
// checks the reply, the alerts shown and what was cancelled. A reply of `now` means nothing stood
// in the way; `cancel` covers both a refusal and a wait, and a wait shows in a `waitingFor…ToQuit`
// flag that drops once the awaited work has ended. The retry after a wait is made visible by
// planting a second obstacle beforehand. Later tests run the system's quit in a real event loop,
// where no alert may appear. The controllers are shared by the process, so tests that loop over
// cases call `reset()` before each one.
class QuitSequence : public test::ShellTest {};

// An editor whose save check answers as told and counts how often it was asked.
class ScriptedEditor : public EditorWindow {
public:
    explicit ScriptedEditor(bool agrees)
        : EditorWindow(std::make_shared<EditorDocument>(QImage(4, 4, QImage::Format_ARGB32), CaptureItem{},
                                                        std::nullopt, nullptr),
                       nullptr, false)
        , agrees(agrees)
    {
    }
    // Replaces the editor's own save check, so no document is saved and no alert comes from here.
    // The count goes up before the answer is given, so a refusal counts as asked too.
    bool prepareToClose() override
    {
        ++asked;
        return agrees;
    }
    bool agrees;
    int asked = 0;
};

// Ends the shared recorder's preparation without a take.
void endPreparation()
{
    // The recorder's state is cleared before the signal goes out, because a directly connected
    // slot runs inside the emit: a quit retried from there must find no preparation left, or it
    // would wait again. The recording flag goes down as well, since a quit asked while it is up is
    // refused.
    auto& recorder = Recorder::shared();
    recorder.starting = false;
    recorder.preparation.reset();
    recorder.windowChooser = nullptr;
    AppModel::shared().setRecording(false);
    Q_EMIT recorder.preparationEnded();
}

// Starts a scrolling capture on the fake page and waits while its area is being selected.
void startSelecting(ScrollingCapture& scrolling, const test::FakeScrollingSources& sources)
{
    // Screen access is faked just for the call to `start` and put back before the assertions. A
    // failing ASSERT returns from this function at once and would otherwise leave the fake in
    // place for later tests.
    Platform::setScreenAccess(std::make_shared<test::FakeScreenAccess>(true));
    const bool started = scrolling.start(ScrollAxis::vertical, false);
    Platform::setScreenAccess(nullptr);
    ASSERT_TRUE(started);
    // On return the fake source is held at the area selection until the test calls `release()`. A
    // failing ASSERT leaves just this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
    // stop as well.
    ASSERT_TRUE(test::eventually([&] { return sources.source->waiting; }));
}

// Gives the alert texts in the order shown, so one comparison with a list checks their number,
// order and wording.
QStringList messages(const test::FakeAlerts& alerts)
{
    QStringList result;
    for (const auto& alert : alerts.shown) result.append(alert.message);
    return result;
}

} // namespace

TEST_F(QuitSequence, QuitsAtOnceWhenNothingIsBusy)
{
    EXPECT_EQ(delegate->shouldTerminate(), Reply::now);
    EXPECT_TRUE(alerts->shown.isEmpty());
}

TEST_F(QuitSequence, AllInOneCaptureIsCancelledAwaitedOnceAndTheQuitRetried)
{
    auto& unified = UnifiedCaptureController::shared();
    // No work stands behind this task: being cancelled does not end it, and it finishes when the
    // test says so. That keeps the wait open long enough to ask for a second quit.
    auto task = std::make_shared<CancellableTask>();
    unified.task = task;
    unified.setPhase(UnifiedCaptureController::Phase::selecting);

    EXPECT_EQ(delegate->shouldTerminate(), Reply::cancel);
    EXPECT_TRUE(task->isCancelled());
    EXPECT_TRUE(delegate->waitingForUnifiedCaptureToQuit);
    // A second quit while waiting starts nothing new.
    QSignalSpy cancels(task.get(), &CancellableTask::cancelRequested);
    // The spy was attached after the first quit had cancelled the task, so a count of 0 means this
    // second quit did not ask it to stop again.
    EXPECT_EQ(delegate->shouldTerminate(), Reply::cancel);
    EXPECT_EQ(cancels.count(), 0);

    // The retry runs the whole sequence again; a check that became true meanwhile stops it.
    delegate->quickAccess().saveTask = std::make_shared<CancellableTask>();
    // Finishing the task sets off the retry. The copy planted just before makes that retry end in
    // a notice, which the first quit cannot have shown because the copy was not there yet.
    task->finish();
    settle();
    EXPECT_FALSE(delegate->waitingForUnifiedCaptureToQuit);
    EXPECT_EQ(unified.phase(), UnifiedCaptureController::Phase::idle);
    EXPECT_EQ(messages(*alerts), QStringList{QStringLiteral("A capture is still being saved")});
}

TEST_F(QuitSequence, FrozenCaptureIsCancelledAwaitedAndTheQuitRetried)
{
    auto task = std::make_shared<CancellableTask>();
    // Here the task alone marks the capture as busy; no phase is set, unlike the all-in-one
    // capture.
    CaptureController::shared().frozenTask = task;

    EXPECT_EQ(delegate->shouldTerminate(), Reply::cancel);
    EXPECT_EQ(delegate->shouldTerminate(), Reply::cancel);
    EXPECT_TRUE(task->isCancelled());
    EXPECT_TRUE(delegate->waitingForFrozenCaptureToQuit);

    delegate->quickAccess().saveTask = std::make_shared<CancellableTask>();
    task->finish();
    settle();
    EXPECT_FALSE(delegate->waitingForFrozenCaptureToQuit);
    EXPECT_EQ(CaptureController::shared().frozenTask, nullptr);
    // Two quits were asked but one notice is shown: the second quit joined the wait and did not
    // bring a retry of its own.
    EXPECT_EQ(alerts->shown.size(), 1);
}

TEST_F(QuitSequence, NoticesStopTheQuitWithTheirTexts)
{
    // `arrange` runs on a freshly reset delegate and makes Vesk busy in one way; the two texts are
    // what the alert must then say, word for word.
    struct Case {
        const char* name;
        std::function<void(AppDelegate&)> arrange;
        const char* message;
        const char* informative;
    };
    const Case cases[] = {
        {"quick-access copy", [](AppDelegate& d) { d.quickAccess().saveTask = std::make_shared<CancellableTask>(); },
         "A capture is still being saved",
         "Keep Vesk open until the copy finishes, or cancel it in Recent captures. Your library original is safe."},
        {"recording", [](AppDelegate&) { AppModel::shared().setRecording(true); }, "Finish your recording first",
         "Stop the recording from the Vesk controls or the tray so Vesk can save the video."},
        {"recording being saved",
         [](AppDelegate&) {
             // Both flags are up, so this state also meets the condition of the case before it.
             // The notice about saving must win, as telling the user to stop a recording that has
             // already stopped would be no help.
             AppModel::shared().setRecording(true);
             AppModel::shared().setFinalizingRecording(true);
         },
         "Your recording is being saved", "Keep Vesk open until your video appears in the library."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        alerts->shown.clear();
        // The first case leaves a copy in this slot. It is emptied before the next state is
        // arranged, so that the copy's notice cannot answer for a recording's.
        delegate->quickAccess().saveTask.reset();
        c.arrange(*delegate);
        EXPECT_EQ(delegate->shouldTerminate(), Reply::cancel);
        ASSERT_EQ(alerts->shown.size(), 1);
        EXPECT_EQ(alerts->shown[0].message, QString::fromUtf8(c.message));
        EXPECT_EQ(alerts->shown[0].informativeText, QString::fromUtf8(c.informative));
        // No buttons means the alert is a plain notice with nothing to choose, which is why no
        // answers are set up for these cases.
        EXPECT_TRUE(alerts->shown[0].buttons.isEmpty());
    }
}

// The alert that a take is being saved closes once the save has ended, and not before.
TEST_F(QuitSequence, TheSavingAlertClosesOnceTheSaveHasEnded)
{
    for (const bool ends : {false, true}) {
        SCOPED_TRACE(ends ? "the save ends" : "the save goes on");
        reset();
        alerts->shown.clear();
        AppModel& model = AppModel::shared();
        model.setRecording(true);
        model.setFinalizingRecording(true);
        // The hook runs while the fake alert counts as open, in place of the event loop a real one
        // would run. Events are processed in both passes, so an alert that closed on just any
        // event would be caught in the pass where the save goes on.
        alerts->whileShown = [&](const Alert&) {
            if (ends) {
                model.setRecording(false);
                model.setFinalizingRecording(false);
            }
            QCoreApplication::processEvents();
        };
        EXPECT_EQ(delegate->shouldTerminate(), Reply::cancel);
        // The hook holds references to this pass's locals, so it is taken away before they go out
        // of scope.
        alerts->whileShown = nullptr;
        ASSERT_EQ(alerts->shown.size(), 1);
        ASSERT_TRUE(alerts->shown[0].dismissal);
        // The dismissal is kept with the recorded alert, so it can still be read after the quit
        // has returned. It must match the pass: false while the save goes on, true once it has
        // ended.
        EXPECT_EQ(alerts->shown[0].dismissal->isDismissed(), ends);
    }
}

// The user's quit cancels a recording being prepared and is asked again once the preparation has ended: until
// then its controls are up.
TEST_F(QuitSequence, PreparingRecordingIsCancelledAndTheQuitRetriedAtItsEnd)
{
    auto& recorder = Recorder::shared();
    auto preparation = std::make_shared<CancellableTask>();
    // These two fields are what the quit sees of a preparation; `endPreparation` later undoes
    // both.
    recorder.starting = true;
    recorder.preparation = preparation;

    EXPECT_EQ(delegate->shouldTerminate(), Reply::cancel);
    EXPECT_TRUE(preparation->isCancelled());
    EXPECT_TRUE(delegate->waitingForRecordingToQuit);

    delegate->quickAccess().saveTask = std::make_shared<CancellableTask>();
    // The preparation's task is cancelled but never finished here, so the retry has to come from
    // the recorder's `preparationEnded` signal and not from the task.
    endPreparation();
    settle();
    EXPECT_FALSE(delegate->waitingForRecordingToQuit);
    EXPECT_EQ(messages(*alerts), QStringList{QStringLiteral("A capture is still being saved")});
}

TEST_F(QuitSequence, ScrollingCaptureIsSavedAndTheQuitStops)
{
    auto& scrolling = ScrollingCapture::shared();
    test::FakeScrollingSources sources(scrolling);
    ASSERT_NO_FATAL_FAILURE(startSelecting(scrolling, sources));
    // Set before the release, so that the source stops again at the first frame. The quit then
    // meets a capture that is active but has no frame yet, at a point that does not depend on
    // timing.
    sources.source->holdFrames = true;
    sources.source->release();
    ASSERT_TRUE(test::eventually([&] { return scrolling.active() && sources.source->waiting; }));

    EXPECT_EQ(delegate->shouldTerminate(), Reply::cancel);
    // Done, not Cancel: the capture is finishing with its frames.
    EXPECT_TRUE(scrolling.finishing());
    EXPECT_EQ(scrolling.message(), QStringLiteral("Finishing…"));
    EXPECT_TRUE(alerts->shown.isEmpty());

    // Ends without adding to the shared library: its first frame fails.
    sources.source->frameFailures = {QStringLiteral("Ended by the test.")};
    sources.source->release();
    ASSERT_TRUE(test::eventually([&] { return !AppModel::shared().scrolling(); }));
    // The failed frame's error ends the capture and its text becomes the status, which shows that
    // it ended by this failure and not by a cancel.
    EXPECT_EQ(AppModel::shared().status(), QStringLiteral("Ended by the test."));
}

// A quit while the capture sets up: an area let go of is captured, even once its selector is gone (a busy
// machine closes it well before the set-up ends); one still being chosen is cancelled.
TEST_F(QuitSequence, ScrollingCaptureSettingUpGoesOnOnlyOnceItsAreaIsChosen)
{
    for (const bool chosen : {true, false}) {
        SCOPED_TRACE(chosen ? "chosen" : "being chosen");
        auto& scrolling = ScrollingCapture::shared();
        test::FakeScrollingSources sources(scrolling);
        ASSERT_NO_FATAL_FAILURE(startSelecting(scrolling, sources));
        // The area counts as chosen while the source is still held, so the capture is not active
        // yet. This is the gap between letting go of the area and the end of the set-up.
        sources.source->chosen = chosen;
        sources.source->holdFrames = true;

        EXPECT_EQ(delegate->shouldTerminate(), Reply::cancel);
        settle();
        if (chosen) {
            // The quit must be remembered without acting yet: `finishing()` is false here and true
            // below, once the release has let the set-up end and the capture become active.
            EXPECT_FALSE(scrolling.finishing()) << "the quit did not wait for the set-up";
            sources.source->release();
            ASSERT_TRUE(test::eventually([&] { return scrolling.active() && sources.source->waiting; }));
            EXPECT_TRUE(scrolling.finishing());
            EXPECT_EQ(scrolling.message(), QStringLiteral("Finishing…"));
            sources.source->frameFailures = {QStringLiteral("Ended by the test.")};
            sources.source->release();
        } else {
            // No release follows in this branch: the cancel alone has to end the held selection,
            // or the wait below would run out.
            EXPECT_EQ(scrolling.message(), QStringLiteral("Cancelling…"));
        }
        ASSERT_TRUE(test::eventually([&] { return !AppModel::shared().scrolling(); }));
        EXPECT_FALSE(delegate->waitingForScrollingToQuit);
    }
}

TEST_F(QuitSequence, ExportsAreKeptOrCancelledAsTheUserChooses)
{
    // Like an export, the job leaves the registry once it has stopped.
    auto job = std::make_shared<CancellableTask>();
    const QUuid id = QUuid::createUuid();
    RecordingExportJobs::shared().jobs[id] = {job};
    // The slot holds a plain pointer, since a shared one would make the task own a connection that
    // owns the task, and it would never be freed. The job leaves the registry before it finishes,
    // so whatever reacts to its end already finds the registry without it.
    QObject::connect(job.get(), &CancellableTask::cancelRequested, job.get(), [id, ending = job.get()] {
        RecordingExportJobs::shared().jobs.erase(id);
        ending->finish();
    });

    // An answer is the index of the button pressed: 0 is "Keep exporting" and 1 is "Cancel exports
    // & quit".
    alerts->answers = {0};
    EXPECT_EQ(delegate->shouldTerminate(), Reply::cancel);
    ASSERT_EQ(alerts->shown.size(), 1);
    EXPECT_EQ(alerts->shown[0].message, QStringLiteral("A recording is still exporting"));
    EXPECT_EQ(alerts->shown[0].informativeText,
              QStringLiteral("Keep Vesk open to finish, or cancel the export and quit. Your original recording stays unchanged."));
    EXPECT_EQ(alerts->shown[0].buttons,
              (QStringList{QStringLiteral("Keep exporting"), QStringLiteral("Cancel exports & quit")}));
    EXPECT_FALSE(job->isCancelled());

    alerts->answers = {1};
    // Pressing button 1 does not turn the reply into `now`, even though the job has already
    // stopped and left the registry when the call returns.
    EXPECT_EQ(delegate->shouldTerminate(), Reply::cancel);
    EXPECT_TRUE(job->isCancelled());
    EXPECT_TRUE(RecordingExportJobs::shared().jobs.empty());

    // An export whose file is in place only waits for its ending to be noted: the quit goes on.
    RecordingExportJobs::Job encoded{std::make_shared<CancellableTask>()};
    encoded.encoded->store(true);
    RecordingExportJobs::shared().jobs[QUuid::createUuid()] = encoded;
    EXPECT_EQ(delegate->shouldTerminate(), Reply::now);
    // The two alerts are those of the two earlier quits, so the encoded export raised no question
    // even though it is still in the registry.
    EXPECT_EQ(alerts->shown.size(), 2);
}

TEST_F(QuitSequence, CloudTransfersAreCancelledAndAwaited)
{
    auto& cloud = CloudModel::shared();
    auto upload = std::make_shared<CancellableTask>();
    auto download = std::make_shared<CancellableTask>();
    // Uploads are kept in a map by id and the download in a slot of its own; one answer has to
    // reach both.
    cloud.tasks[QUuid::createUuid()] = upload;
    cloud.downloadTask = download;

    alerts->answers = {1};
    EXPECT_EQ(delegate->shouldTerminate(), Reply::cancel);
    ASSERT_EQ(alerts->shown.size(), 1);
    EXPECT_EQ(alerts->shown[0].message, QStringLiteral("Cloud transfers are still in progress"));
    EXPECT_EQ(alerts->shown[0].buttons,
              (QStringList{QStringLiteral("Keep transferring"), QStringLiteral("Cancel transfers & quit")}));
    EXPECT_TRUE(upload->isCancelled());
    EXPECT_TRUE(download->isCancelled());
    // The slot is emptied at once, while the download's task has not finished yet. The test keeps
    // its own pointer so that it can finish the task below.
    EXPECT_EQ(cloud.downloadTask, nullptr);
    upload->finish();
    download->finish();
    settle();
    // Still one alert after both tasks have ended: the user's answer is not asked for a second
    // time.
    EXPECT_EQ(alerts->shown.size(), 1);
}

TEST_F(QuitSequence, AnEditorThatRefusesKeepsEveryEditorOpen)
{
    auto* first = new ScriptedEditor(true);
    auto* second = new ScriptedEditor(false);
    // The agreeing editor has the lower id, so in order of id its yes comes before the refusal.
    // That is the case that matters, because an editor closed on its own yes would be gone by the
    // time another refuses.
    delegate->editors[QUuid(QStringLiteral("{00000000-0000-0000-0000-000000000001}"))] = {first, nullptr};
    delegate->editors[QUuid(QStringLiteral("{00000000-0000-0000-0000-000000000002}"))] = {second, nullptr};

    EXPECT_EQ(delegate->shouldTerminate(), Reply::cancel);
    EXPECT_EQ(first->asked, 1);
    EXPECT_EQ(second->asked, 1);
    // The test deletes both editors itself, which relies on the refused quit having left them
    // alive, the one that agreed included.
    delete first;
    delete second;
}

TEST_F(QuitSequence, AWindowOfTheWrongKindInTheEditorMapsStopsTheQuit)
{
    VeskWindow plain;
    delegate->editors[QUuid::createUuid()] = {&plain, nullptr};
    EXPECT_EQ(delegate->shouldTerminate(), Reply::cancel);
    // The first map is emptied so that the second refusal can come from nothing but the window
    // among the recording editors.
    delegate->editors.clear();
    delegate->recordingEditors[QUuid::createUuid()] = &plain;
    EXPECT_EQ(delegate->shouldTerminate(), Reply::cancel);
}

TEST_F(QuitSequence, ARecordingEditorThatCannotSaveAsksAndStopsTheQuit)
{
    QTemporaryDir folder;
    const QString video = test::MediaFixture().write(folder.filePath(QStringLiteral("recording.mp4")));
    auto model = std::make_shared<VideoEditorModel>(video, std::make_unique<test::FakePreviewPlayer>(
                                                               std::make_shared<test::FakePreviewPlayer::Record>()));
    RecordingEditorWindow editor(CaptureItem{}, model, true);
    // The recording's range arrives through the event loop. The typed times are judged against it,
    // so the test waits for it before it sets any.
    ASSERT_TRUE(test::eventually([&] { return model->range().has_value(); }));
    delegate->recordingEditors[QUuid::createUuid()] = &editor;

    // An end typed past the recording cannot be saved.
    model->setEndText(QStringLiteral("00:09.000"));
    alerts->answers = {0};
    EXPECT_EQ(delegate->shouldTerminate(), Reply::cancel);
    EXPECT_EQ(messages(*alerts), QStringList{QStringLiteral("Your recording edits could not be saved")});
    EXPECT_TRUE(editor.isVisible());

    model->setEndText(QStringLiteral("00:00.500"));
    // Nothing here commits the text field: the quit itself has to take the typed end and save it.
    // "00:00.500" is then read back from the project as 0.5 seconds.
    EXPECT_EQ(delegate->shouldTerminate(), Reply::now);
    EXPECT_EQ(alerts->shown.size(), 1);
    EXPECT_EQ(RecordingProjectStore::load(video).selection->end, 0.5) << "the quit saved the typed end";
    // The editor is a local, so its pointer leaves the delegate's map before the window is
    // destroyed.
    delegate->recordingEditors.clear();
}

TEST_F(QuitSequence, AnUnsavedPinLayoutLetsTheUserChoose)
{
    auto& pins = PinController::shared();
    pins.restore();
    // Makes saving the layout fail each time it is tried. The error's text has to come back as the
    // last sentence of the alert.
    pins.store().writeIndex = [](const QByteArray&, const QString&) { throw VeskError(QStringLiteral("The disk is full.")); };

    for (const auto& [answer, reply] : {std::pair{0, Reply::cancel}, std::pair{1, Reply::now}}) {
        // Scheduled anew in each pass, so that both answers meet a layout still waiting to be
        // saved: 0 keeps Vesk open, 1 quits without it.
        pins.scheduleSave();
        alerts->shown.clear();
        alerts->answers = {answer};
        EXPECT_EQ(delegate->shouldTerminate(), reply);
        ASSERT_EQ(alerts->shown.size(), 1);
        EXPECT_EQ(alerts->shown[0].message, QStringLiteral("Your pin layout could not be saved"));
        EXPECT_EQ(alerts->shown[0].informativeText,
                  QStringLiteral("Could not save the pin layout. Keep Vesk open and retry. The disk is full."));
        EXPECT_EQ(alerts->shown[0].buttons,
                  (QStringList{QStringLiteral("Keep Vesk open"), QStringLiteral("Quit without saving layout")}));
    }
}

namespace {

// The quit the system asks for (SIGTERM at logout), run in the event loop: true when it ended the loop.
bool quitsBySystem(AppDelegate& delegate)
{
    // Queued rather than called, because leaving an event loop has no effect before `exec()` has
    // started it.
    QTimer::singleShot(0, &delegate, &AppDelegate::requestTerminateBySystem);
    // Only against a hang: the quit comes back within a few event-loop turns.
    QTimer guard;
    guard.setSingleShot(true);
    // The guard leaves the loop with 1 and a quit with 0, so the comparison below tells a hang
    // from a proper end. It waits 60000 ms, one minute, and goes away with this function when the
    // quit comes first.
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    guard.start(60000);
    return QCoreApplication::exec() == 0;
}

// Runs `work` once the quit asked next has been checked: two event-loop turns on.
void afterTheQuitIsAsked(QObject* context, std::function<void()> work)
{
    // Call this before the quit is queued. The outer timer and the quit then both fire in the
    // first turn, and the inner timer, started during that turn, runs after the quit has been
    // checked. If the context is destroyed first, the work is dropped.
    QTimer::singleShot(0, context, [context, work] { QTimer::singleShot(0, context, work); });
}

// A recording being prepared, which the quit asked next waits for; it ends without a take. Returns its task.
std::shared_ptr<CancellableTask> prepareRecording(AppDelegate& delegate)
{
    auto& recorder = Recorder::shared();
    auto preparation = std::make_shared<CancellableTask>();
    recorder.starting = true;
    recorder.preparation = preparation;
    afterTheQuitIsAsked(&delegate, [] { endPreparation(); });
    return preparation;
}

// A task that ends as soon as it is asked to stop, as exports and transfers do.
std::shared_ptr<CancellableTask> endingWhenCancelled(std::function<void()> leave = {})
{
    auto task = std::make_shared<CancellableTask>();
    QObject::connect(task.get(), &CancellableTask::cancelRequested, task.get(), [ending = task.get(), leave] {
        // `leave` runs before the task finishes, so a quit retried at the finish no longer finds
        // the entry that `leave` removes. Left empty, it is skipped.
        if (leave) leave();
        ending->finish();
    });
    return task;
}

} // namespace

// Nobody is there to answer at logout: every check takes its safe answer without a question, and the quit
// that waited for it goes on as the system's.
// A quit that waits for captures to be saved says so in the library window, which it brings up.
TEST_F(QuitSequence, AQuitWaitingForSavesSaysSoInTheLibrary)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("saved.png"));
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::gray);
    ASSERT_TRUE(picture.save(path));
    auto& model = AppModel::shared();
    model.addImageFiles({QUrl::fromLocalFile(path)});
    // The images are saved in the background and no events run between adding the file and asking
    // to quit, so the quit is sure to meet the save under way.
    ASSERT_TRUE(model.saving());
    // Hidden first, so that a visible window afterwards is the quit's doing.
    if (delegate->mainWindow) delegate->mainWindow->hide();

    EXPECT_EQ(delegate->shouldTerminate(), Reply::cancel);
    EXPECT_EQ(model.status(), QStringLiteral("Vesk will quit once your captures are saved."));
    ASSERT_TRUE(delegate->mainWindow);
    EXPECT_TRUE(delegate->mainWindow->isVisible());
    // Waits for the save and for the quit's own wait to end, so that neither is still going when
    // the temporary folder is removed with the picture in it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !model.saving() && !delegate->waitingForLibraryToQuit; }));
}

TEST_F(QuitSequence, TheSystemsQuitAsksNothingAndEndsVesk)
{
    // `arrange` returns a check and not a result, because the outcome is known once the event loop
    // has ended. The check shares ownership of the tasks it looks at, so they outlive their
    // registries.
    struct Case {
        const char* name;
        // Makes Vesk busy; returns what must hold once Vesk has quit.
        std::function<std::function<bool()>(AppDelegate&)> arrange;
    };
    const Case cases[] = {
        {"an export is cancelled",
         [](AppDelegate&) {
             const QUuid id = QUuid::createUuid();
             auto job = endingWhenCancelled([id] { RecordingExportJobs::shared().jobs.erase(id); });
             RecordingExportJobs::shared().jobs[id] = {job};
             return std::function<bool()>([job] { return job->isCancelled(); });
         }},
        {"transfers are abandoned",
         [](AppDelegate&) {
             auto upload = endingWhenCancelled();
             auto download = endingWhenCancelled();
             CloudModel::shared().tasks[QUuid::createUuid()] = upload;
             CloudModel::shared().downloadTask = download;
             return std::function<bool()>([upload, download] { return upload->isCancelled() && download->isCancelled(); });
         }},
        {"a copy under way is finished first",
         [](AppDelegate& d) {
             auto copy = std::make_shared<CancellableTask>();
             d.quickAccess().saveTask = copy;
             // The slot is emptied before the copy finishes, so the retry set off by the finish
             // finds no copy left. The check then asks for a copy that finished without ever being
             // cancelled.
             afterTheQuitIsAsked(&d, [&d, copy] {
                 d.quickAccess().saveTask.reset();
                 copy->finish();
             });
             return std::function<bool()>([copy] { return copy->isFinished() && !copy->isCancelled(); });
         }},
        {"a scrolling capture is finished first",
         [](AppDelegate& d) {
             // Raising the flag is enough to make the quit wait, and lowering it two turns later
             // stands for the capture having been finished.
             AppModel::shared().setScrolling(true);
             afterTheQuitIsAsked(&d, [] { AppModel::shared().setScrolling(false); });
             return std::function<bool()>([] { return !AppModel::shared().scrolling(); });
         }},
        {"a recording being prepared is cancelled first, whatever of it is recorded",
         [](AppDelegate& d) {
             const auto preparation = prepareRecording(d);
             return std::function<bool()>([preparation] { return preparation->isCancelled(); });
         }},
        {"a recording is stopped and saved first",
         [](AppDelegate& d) {
             AppModel::shared().setRecording(true);
             afterTheQuitIsAsked(&d, [] { AppModel::shared().setRecording(false); });
             return std::function<bool()>([] { return !AppModel::shared().recording(); });
         }},
        {"handed files: the one in hand is added, the others left for the next start to name",
         [](AppDelegate&) {
             auto folder = std::make_shared<QTemporaryDir>();
             QList<QUrl> urls;
             for (int index = 0; index < 20; ++index) {
                 const QString path = folder->filePath(QStringLiteral("%1.png").arg(index));
                 QImage picture(8, 8, QImage::Format_RGB32);
                 picture.fill(Qt::gray);
                 picture.save(path);
                 urls.append(QUrl::fromLocalFile(path));
             }
             auto& model = AppModel::shared();
             // Counted beforehand, so that the check looks at what this case added and not at what
             // the library already held.
             const qsizetype before = model.items().size();
             model.addImageFiles(urls);
             return std::function<bool()>([folder, before] {
                 const auto& model = AppModel::shared();
                 const qsizetype added = model.items().size() - before;
                 // How many files get in depends on timing, so the check allows 1 to 19 of the 20:
                 // at least the one in hand, but not the whole list. Holding the folder in the
                 // check keeps the files on disk until then.
                 return !model.saving() && added >= 1 && added < 20;
             });
         }},
        {"an unsaved pin layout stays as last saved",
         [](AppDelegate&) {
             auto& pins = PinController::shared();
             pins.restore();
             pins.store().writeIndex = [](const QByteArray&, const QString&) { throw VeskError(QStringLiteral("The disk is full.")); };
             pins.scheduleSave();
             // Nothing more to check here: the case passes when Vesk ends without showing an
             // alert, although the layout could not be written.
             return std::function<bool()>([] { return true; });
         }},
        {"a capture in progress is cancelled, then the export after it",
         [](AppDelegate&) {
             auto& unified = UnifiedCaptureController::shared();
             // Both tasks end as soon as they are cancelled. The quit has to get past the capture
             // first and then deal with the export when it is retried, all within one run of the
             // event loop.
             auto capture = endingWhenCancelled();
             unified.task = capture;
             unified.setPhase(UnifiedCaptureController::Phase::selecting);
             const QUuid id = QUuid::createUuid();
             auto job = endingWhenCancelled([id] { RecordingExportJobs::shared().jobs.erase(id); });
             RecordingExportJobs::shared().jobs[id] = {job};
             return std::function<bool()>([capture, job] { return capture->isCancelled() && job->isCancelled(); });
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        alerts->shown.clear();
        delegate->quickAccess().saveTask.reset();
        // Arranging comes before the quit is queued, so that timers started by a case keep their
        // place ahead of it.
        const std::function<bool()> safe = c.arrange(*delegate);
        EXPECT_TRUE(quitsBySystem(*delegate));
        EXPECT_TRUE(alerts->shown.isEmpty()) << alerts->shown.value(0).message.toStdString();
        EXPECT_TRUE(safe());
    }
}

// At logout a recording edit that cannot be saved in its place (the project changed elsewhere) is kept beside
// the recording without a question, and the library's next start says where.
TEST_F(QuitSequence, TheSystemsQuitKeepsARecordingEditThatCannotBeSaved)
{
    QTemporaryDir folder;
    const QString video = test::MediaFixture().write(folder.filePath(QStringLiteral("recording.mp4")));
    auto model = std::make_shared<VideoEditorModel>(video, std::make_unique<test::FakePreviewPlayer>(
                                                               std::make_shared<test::FakePreviewPlayer::Record>()));
    CaptureItem item;
    item.title = QStringLiteral("Product tour");
    RecordingEditorWindow editor(item, model, true);
    ASSERT_TRUE(test::eventually([&] { return model->range().has_value(); }));
    delegate->recordingEditors[QUuid::createUuid()] = &editor;

    const QString project = RecordingProjectStore::projectPath(video);
    // Written after the model has opened the recording, so the project on disk no longer matches
    // what the model knows and saving over it is refused.
    Files::writeAtomically(project, "written by another program");
    model->setEndText(QStringLiteral("00:00.500"));
    // Turns the typed end into an edit. It stays unsaved because the project file has changed,
    // which is the state the quit must find.
    ASSERT_TRUE(model->commitFields());
    ASSERT_TRUE(model->hasUnsavedEdits()) << "the project changed elsewhere";
    // And a time typed past the recording, which is no edit.
    model->setStartText(QStringLiteral("00:09.000"));

    EXPECT_TRUE(quitsBySystem(*delegate));
    EXPECT_TRUE(alerts->shown.isEmpty());
    EXPECT_EQ(Files::readUpTo(project, 1024), "written by another program");
    const QStringList copies = RecordingProjectStore::recoveredCopies(video);
    ASSERT_EQ(copies.size(), 1);
    const auto kept = RecordingEditProject::fromJson(
        Json::parseOrdered(Files::readUpTo(copies.first(), RecordingProjectStore::maximumBytes), QStringLiteral("The copy")));
    // The kept copy starts at 0 and ends at 0.5: the committed end is in it, and the start typed
    // as nine seconds was left out.
    EXPECT_EQ(kept.selection, (RecordingEditSelection{0, 0.5}));

    const QString library = AppModel::shared().library();
    // A second model is opened on the same library, as at the next start, with settings of its own
    // in the temporary folder. Its status must name the recording and the path of the copy.
    UserDefaults defaults(folder.filePath(QStringLiteral("defaults.json")));
    EXPECT_EQ(AppModel(library, defaults).status(),
              QStringLiteral("Vesk was closed while the edits of the recording \"Product tour\" could not be saved; "
                             "they were kept at %1.").arg(copies.first()));
    delegate->recordingEditors.clear();
}

// The user's quit waits for a capture; the system's quit comes meanwhile. The quit that follows the wait is the
// system's: nobody is asked about the pin layout that cannot be saved, and Vesk ends.
TEST_F(QuitSequence, ASystemQuitDuringTheUsersWaitMakesItsRetryTheSystems)
{
    auto& unified = UnifiedCaptureController::shared();
    // A plain task that does not end when cancelled, so the user's quit is still waiting when the
    // system's arrives.
    auto capture = std::make_shared<CancellableTask>();
    unified.task = capture;
    unified.setPhase(UnifiedCaptureController::Phase::selecting);
    auto& pins = PinController::shared();
    pins.restore();
    pins.store().writeIndex = [](const QByteArray&, const QString&) { throw VeskError(QStringLiteral("The disk is full.")); };
    pins.scheduleSave();

    delegate->requestTerminate();
    ASSERT_TRUE(delegate->waitingForUnifiedCaptureToQuit);
    // Three steps follow in this order: the user's quit is already waiting, the system's quit
    // arrives in the first turn, and the capture ends in the second. Had the retry stayed the
    // user's, the failing pin layout would have raised its question.
    afterTheQuitIsAsked(delegate.get(), [capture] { capture->finish(); });
    EXPECT_TRUE(quitsBySystem(*delegate));
    EXPECT_TRUE(alerts->shown.isEmpty()) << alerts->shown.value(0).message.toStdString();
}
