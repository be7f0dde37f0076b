/*
 * Gives each test a newly built AppDelegate on top of singletons that live as long as the process.
 * Because that shared state outlasts a test, reset() runs both before the delegate is built and
 * after it is destroyed. record() drives the shared recording session to a chosen phase with
 * scripted fake sources, and settle() runs the event loop so that queued work moves the session
 * on.
 */
#pragma once

#include "app/AppDelegate.h"
#include "capture/CaptureController.h"
#include "capture/allinone/UnifiedCaptureController.h"
#include "library/AppModel.h"
#include "library/Files.h"
#include "pins/PinController.h"
#include "platform/Platform.h"
#include "recording/Recorder.h"
#include "sharing/CloudModel.h"
#include "support/Eventually.h"
#include "support/FakeAlerts.h"
#include "support/FakeRecordingSource.h"
#include "videoeditor/model/RecordingExportJobs.h"

#include <gtest/gtest.h>

namespace vesk::test {

// A delegate with its menus installed, fake alerts, and every shared controller back at rest.
class ShellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        alerts = std::make_shared<FakeAlerts>();
        // Installed before the delegate is constructed, so the fake is already in place for its
        // constructor and menu setup.
        Platform::setAlerts(alerts);
        reset();
        delegate = std::make_unique<AppDelegate>();
        delegate->installMainMenu();
    }

    void TearDown() override
    {
        delegate.reset();
        reset();
    }

    static void reset()
    {
        auto& unified = UnifiedCaptureController::shared();
        unified.task.reset();
        unified.setPhase(UnifiedCaptureController::Phase::idle);
        auto& capture = CaptureController::shared();
        capture.capturing = false;
        capture.frozenTask.reset();
        capture.selector = nullptr;
        auto& recorder = Recorder::shared();
        recorder.starting = false;
        recorder.preparation.reset();
        recorder.session().cancel();
        // Cancelling may need further event loop turns, so the session is awaited before the fake
        // sources' records are cleared. A timeout fails the test but lets the rest of the reset
        // run.
        EXPECT_TRUE(eventually([&] { return recorder.session().isIdle(); }));
        recordingSources().made.clear();
        auto& model = AppModel::shared();
        model.setScrolling(false);
        model.setRecording(false);
        model.setRecordingPaused(false);
        model.setFinalizingRecording(false);
        model.setRecordingTransition(false);
        RecordingExportJobs::shared().jobs.clear();
        CloudModel::shared().tasks.clear();
        CloudModel::shared().downloadTask.reset();
        auto& pins = PinController::shared();
        pins.state = {};
        // Undoes any replacement a test made for the index writer.
        pins.store().writeIndex = [](const QByteArray& bytes, const QString& path) { Files::writeAtomically(path, bytes); };
    }

    // The shared recorder's session records with fake parts and reaches `phase`: starting, recording,
    // pausing (before the pause is acted on) or paused.
    static void record(RecordingSession::Phase phase)
    {
        using Step = FakeRecordingSource::Step;
        auto& sources = recordingSources();
        sources.scripts = {FakeRecordingSource::Script{phase == RecordingSession::Phase::starting ? Step::hang : Step::succeed}};
        auto& session = Recorder::shared().session();
        // A failed ASSERT returns from record() only; the calling test carries on.
        ASSERT_TRUE(session.start(
            sources.factory(), [](QList<RecordingPart>) -> QCoro::Task<RecordingResult> { co_return RecordingResult{}; },
            {}, {}, {}));
        settle();
        // pause() is called for both phases, but only paused settles afterwards: without that the
        // session is still pausing.
        if (phase == RecordingSession::Phase::pausing || phase == RecordingSession::Phase::paused) session.pause();
        if (phase == RecordingSession::Phase::paused) settle();
        ASSERT_EQ(session.phase(), phase);
    }

    static FakeRecordingSources& recordingSources()
    {
        static FakeRecordingSources sources;
        return sources;
    }

    // Every pending queued call and finished coroutine step runs.
    static void settle()
    {
        // One round can queue work for the next, hence several; nothing here waits for time to
        // pass.
        for (int round = 0; round < 5; ++round) QCoreApplication::processEvents();
    }

    std::shared_ptr<FakeAlerts> alerts;
    std::unique_ptr<AppDelegate> delegate;
};

} // namespace vesk::test
