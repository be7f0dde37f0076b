/*
 * Exports recordings through VideoEditorModel and closes or quits the editor while work is
 * unfinished. An export passes from the typed fields through the range and format checks to the
 * save panel, then to a job on a worker thread, and its ending is noted on the main thread, which
 * needs a running event loop. The running jobs are kept in RecordingExportJobs::shared(), so that
 * state outlives a single model and is cleared between tests. Fakes stand in for the panel and the
 * player, and a held thread pool fixes the order wherever a cancel has to come before the work
 * begins.
 */
#include "library/Files.h"
#include "library/Json.h"
#include "platform/Platform.h"
#include "platform/media/Asset.h"
#include "recording/capture/RecordingPointerStore.h"
#include "recording/edit/RecordingExport.h"
#include "recording/edit/RecordingProjectStore.h"
#include "videoeditor/model/RecordingExportJobs.h"
#include "videoeditor/model/VideoEditorModel.h"

#include "VideoEditorFixtures.h"
#include "support/AwaitTask.h"
#include "support/Eventually.h"
#include "support/FakeFilePanels.h"
#include "support/FakePreviewPlayer.h"
#include "support/HeldThreadPool.h"
#include "support/MediaFixture.h"
#include "support/PointerTrackFixture.h"
#include "support/SmallDisk.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>

using namespace vesk;
using vesk::test::awaitTask;
using vesk::test::eventually;

namespace {

// 300 frames make ten seconds, the length of the cursor track in shortPointerTrack, so the two can
// be used together.
test::MediaFixture longRecording()
{
    test::MediaFixture fixture;
    fixture.frames = 300;
    return fixture;
}


// The save panel answers with a prepared file; the recording's folder is listed to find leftovers.
class VideoEditorExport : public ::testing::Test {
protected:
    // The member below is set up before this runs, and a new fixture object is made for each test,
    // so the list of requests starts out empty.
    void SetUp() override { Platform::setFilePanels(panels); }

    // The job list is shared by the whole process. A test that stops early could otherwise leave a
    // job that the next one counts.
    void TearDown() override { RecordingExportJobs::shared().jobs.clear(); }

    // Waits for the model's own flag, which changes when the main thread notes the ending. A
    // failed assertion leaves just this helper, so the calling test continues with its remaining
    // checks.
    static void waitForExport(const VideoEditorModel& model)
    {
        ASSERT_TRUE(eventually([&] { return !model.exporting(); }));
    }

    // Includes hidden and system entries so that a leftover under a dotted name is found too, and
    // sorts by name so that two listings can be compared directly.
    static QStringList entries(const test::EditorFolder& folder)
    {
        return QDir(folder.folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }

    // Shared with the platform layer: the tests set the answer in saveLocation and read the
    // questions from saveRequests.
    std::shared_ptr<test::FakeFilePanels> panels = std::make_shared<test::FakeFilePanels>();
};

// Commits a selection that must be valid. It aborts the run on a refusal, because the test would
// otherwise export another range than the one it talks about.
void select(VideoEditorModel& model, const char* start, const char* end)
{
    model.setStartText(QString::fromLatin1(start));
    model.setEndText(QString::fromLatin1(end));
    if (!model.commitFields()) qFatal("the selection was refused");
}

} // namespace

// Follows an export from the panel to the finished file. Once started, undo, trim, zoom and canvas
// changes are all ignored until it ends.
TEST_F(VideoEditorExport, ExportsTheSelectedRangeInTheBackgroundWithEditingBlocked)
{
    const test::EditorFolder folder(test::fourSeconds());
    const auto model = folder.load();
    select(*model, "1", "2");
    panels->saveLocation = folder.folder.filePath(QStringLiteral("clip")); // the suffix is added

    model->chooseExport(RecordingExport::Format::mp4());
    ASSERT_EQ(panels->saveRequests.size(), 1);
    EXPECT_EQ(panels->saveRequests[0].title, QStringLiteral("Export selected range"));
    EXPECT_EQ(panels->saveRequests[0].nameFieldValue, QStringLiteral("Vesk-trimmed.mp4"));
    EXPECT_EQ(panels->saveRequests[0].allowedSuffixes, QStringList{QStringLiteral("mp4")});
    EXPECT_TRUE(model->exporting());
    EXPECT_EQ(model->message(), QStringLiteral("Exporting selected range…"));
    EXPECT_EQ(model->progress(), 0);
    EXPECT_EQ(RecordingExportJobs::shared().jobs.size(), 1);

    // Nothing is edited while the export runs.
    ASSERT_TRUE(model->canUndo());
    // The assertion just above shows that a step is there, so an unchanged range means the undo
    // was refused on account of the export.
    model->undoEdit();
    EXPECT_EQ(model->range()->start, 1);
    model->changeStart(0);
    model->addZoom();
    RecordingCanvasOptions framed = model->canvas();
    framed.enabled = true;
    model->changeCanvas(framed);
    EXPECT_EQ(model->range()->start, 1);
    EXPECT_TRUE(model->zooms().clips.isEmpty());
    EXPECT_FALSE(model->canvas().enabled);

    waitForExport(*model);
    const QString target = folder.folder.filePath(QStringLiteral("clip.mp4"));
    EXPECT_EQ(model->message(), QStringLiteral("Saved clip.mp4."));
    EXPECT_FALSE(model->hasError());
    EXPECT_EQ(model->progress(), 1);
    EXPECT_FALSE(model->exportID());
    EXPECT_TRUE(RecordingExportJobs::shared().jobs.empty());
    // The tolerance is a little more than one frame, which lasts 0.033 s at 30 frames per second.
    EXPECT_NEAR(media::Asset::probe(target).duration().seconds(), 1, 0.04);
    EXPECT_TRUE(entries(folder).filter(RecordingExport::temporaryPrefix()).isEmpty());
}

// A target counts as one of the recording's own files by where it leads and not by how it is
// spelled: the plain path, a detour through a subfolder and links to the project and cursor files
// are all refused.
TEST_F(VideoEditorExport, NeverWritesOverTheRecordingOrItsSideFiles)
{
    const test::EditorFolder folder(longRecording());
    const QString cursor = RecordingPointerStore::cursorPath(folder.video);
    const QByteArray cursorBytes = RecordingPointerStore::data(test::shortPointerTrack(), folder.video);
    folder.writeSideFile(cursor, cursorBytes);
    const auto model = folder.load();
    ASSERT_TRUE(model->hasEditableCursor());
    // Committing the range also writes the project, so there is one to protect from here on.
    select(*model, "0", "0.5");
    const QString project = folder.projectPath();
    const QByteArray projectBytes = *RecordingProjectStore::rawData(folder.video);
    // The link names already end in the suffix of the format they are used with, so the export has
    // no suffix to add and really meets the link.
    ASSERT_TRUE(QFile::link(project, folder.folder.filePath(QStringLiteral("project.mp4"))));
    ASSERT_TRUE(QFile::link(cursor, folder.folder.filePath(QStringLiteral("cursor.gif"))));
    ASSERT_TRUE(QDir(folder.folder.path()).mkdir(QStringLiteral("sub")));
    const QStringList before = entries(folder);

    struct Case {
        QString target;
        bool gif;
    };
    const Case cases[] = {{folder.video, false},
                          {folder.folder.filePath(QStringLiteral("sub/../recording.mp4")), false},
                          {folder.folder.filePath(QStringLiteral("project.mp4")), false},
                          {folder.folder.filePath(QStringLiteral("cursor.gif")), true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target.toStdString());
        panels->saveLocation = c.target;
        model->chooseExport(c.gif ? RecordingExport::Format::gifWith({480, 10}) : RecordingExport::Format::mp4());
        waitForExport(*model);
        EXPECT_EQ(model->message(), RecordingExport::sameFileSentence());
        EXPECT_TRUE(model->hasError());
    }
    EXPECT_EQ(entries(folder), before);
    // Equal names do not prove equal contents, so the files' bytes are compared as well.
    EXPECT_EQ(*RecordingProjectStore::rawData(folder.video), projectBytes);
    QFile cursorFile(cursor);
    ASSERT_TRUE(cursorFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(cursorFile.readAll(), cursorBytes);
    // The selection lasts half a second, so a recording replaced by an export would no longer last
    // ten.
    EXPECT_NEAR(media::Asset::probe(folder.video).duration().seconds(), 10, 1e-9);
}

// Damaged cursor data stops saving but not exporting: the movie is made without the cursor and the
// message says so. If the project cannot be read either, the edits themselves are unknown and no
// export is offered.
TEST_F(VideoEditorExport, UnusableCursorDataExportsWithoutTheCursorAndSaysSo)
{
    enum class Damage { unreadable, wrongLength, projectToo };
    const struct {
        const char* name;
        Damage damage;
    } cases[] = {{"an unreadable cursor file", Damage::unreadable},
                 {"a cursor track longer than the recording", Damage::wrongLength},
                 {"an unreadable project as well", Damage::projectToo}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const test::EditorFolder folder(test::fourSeconds());
        const QString cursor = RecordingPointerStore::cursorPath(folder.video);
        if (c.damage == Damage::wrongLength) {
            // The track lasts ten seconds and the recording four, so here the data can be read but
            // does not fit.
            folder.writeSideFile(cursor, RecordingPointerStore::data(test::shortPointerTrack(), folder.video));
        } else {
            folder.writeSideFile(cursor, QByteArray("bplist00 damaged"));
        }
        if (c.damage == Damage::projectToo) folder.writeSideFile(folder.projectPath(), QByteArray("{"));
        const auto model = folder.load();
        ASSERT_TRUE(model->projectReadFailed());
        EXPECT_FALSE(model->canvasPreviewFailed()) << "the preview goes without the cursor";
        EXPECT_FALSE(model->pointerPlan());
        if (c.damage == Damage::projectToo) {
            EXPECT_FALSE(model->exportable());
            // The panel is shared by the cases and has already been asked by the earlier ones, so
            // the count is compared with its value just before the call.
            const qsizetype asked = panels->saveRequests.size();
            model->chooseExport(RecordingExport::Format::mp4());
            EXPECT_EQ(panels->saveRequests.size(), asked);
            continue;
        }
        ASSERT_TRUE(model->exportable());

        // Nothing can be saved, so the typed bounds are exported as they stand.
        model->setStartText(QStringLiteral("1"));
        model->setEndText(QStringLiteral("2"));
        const QString target = folder.folder.filePath(QStringLiteral("clip.mp4"));
        panels->saveLocation = target;
        model->chooseExport(RecordingExport::Format::mp4());
        waitForExport(*model);
        EXPECT_EQ(model->message(), QStringLiteral("Saved clip.mp4 without the recorded cursor, whose data is unusable."));
        EXPECT_FALSE(model->hasError());
        EXPECT_NEAR(media::Asset::probe(target).duration().seconds(), 1, 0.04);
        EXPECT_FALSE(RecordingProjectStore::rawData(folder.video)) << "exporting saves no project";
    }
}

// A GIF is held to a pixel budget and to limits on its settings, both checked before a file name
// is asked for. The number of panel requests shows which attempts got that far.
TEST_F(VideoEditorExport, GifLimitsAreCheckedBeforeTheSavePanel)
{
    // 31 seconds of full HD at one frame per second.
    test::MediaFixture fixture;
    // One frame per second reaches 31 seconds with 31 frames. At 960 pixels wide this size scales
    // to 960 by 540, the figures used below.
    fixture.size = QSize(1920, 1080);
    fixture.frameRate = 1;
    fixture.frames = 31;
    const test::EditorFolder folder(fixture);
    const auto model = folder.load();
    select(*model, "0", "30");

    // 960 × 540 pixels × 600 frames is over the budget; at 10 frames per second it is not.
    model->chooseExport(RecordingExport::Format::gifWith({960, 20}));
    EXPECT_EQ(model->message(), RecordingGIFOptions::budgetSentence());
    EXPECT_TRUE(model->hasError());
    EXPECT_TRUE(panels->saveRequests.isEmpty());
    // Half the frame rate gives 300 frames and 155,520,000 pixels in all, against the 311,040,000
    // just refused, so the budget lies between the two.
    model->chooseExport(RecordingExport::Format::gifWith({960, 10}));
    ASSERT_EQ(panels->saveRequests.size(), 1); // the panel is cancelled: nothing is exported
    // The range is trimmed here too, yet the suggested name differs from the Vesk-trimmed.mp4 that
    // a trimmed movie gets.
    EXPECT_EQ(panels->saveRequests[0].nameFieldValue, QStringLiteral("Vesk-recording.gif"));
    EXPECT_EQ(panels->saveRequests[0].allowedSuffixes, QStringList{QStringLiteral("gif")});
    EXPECT_FALSE(model->exporting());

    select(*model, "0", "31");
    // 480 by 270 pixels over 155 frames is about 20 million, far less than what was accepted
    // above, so it is not the budget that refuses this one.
    model->chooseExport(RecordingExport::Format::gifWith({480, 5}));
    EXPECT_EQ(model->message(), RecordingGIFOptions::settingsSentence());
    EXPECT_EQ(panels->saveRequests.size(), 1);
    model->chooseExport(RecordingExport::Format::mp4()); // a movie is not held to the GIF limits
    EXPECT_EQ(panels->saveRequests.size(), 2);
}

// Cancelling is a request: the model goes on counting as exporting until the job has noticed and
// ended. Afterwards the folder looks as it did before the job began to work.
TEST_F(VideoEditorExport, CancelledExportLeavesNothingBehind)
{
    const test::EditorFolder folder(longRecording());
    const auto model = folder.load();
    panels->saveLocation = folder.folder.filePath(QStringLiteral("out.mp4"));

    // Keeps the job from starting until release, so the export cannot finish before the cancel is
    // asked.
    test::HeldThreadPool pool;
    model->chooseExport(RecordingExport::Format::mp4());
    ASSERT_TRUE(model->exporting());
    const QStringList before = entries(folder);
    model->cancelExport();
    EXPECT_EQ(model->message(), QStringLiteral("Cancelling export…"));
    EXPECT_TRUE(model->exporting());
    pool.release();
    waitForExport(*model);
    EXPECT_EQ(model->message(), QStringLiteral("Export cancelled."));
    EXPECT_FALSE(model->hasError());
    EXPECT_EQ(entries(folder), before);
    EXPECT_TRUE(RecordingExportJobs::shared().jobs.empty());
}

TEST_F(VideoEditorExport, ProgressNeverMovesBackwardsAndBelongsToItsExport)
{
    const test::EditorFolder folder(longRecording());
    const auto model = folder.load();
    panels->saveLocation = folder.folder.filePath(QStringLiteral("out.mp4"));
    model->chooseExport(RecordingExport::Format::mp4());
    ASSERT_TRUE(model->exportID());
    const QUuid id = *model->exportID();

    // Values arrive here on the main thread; the event loop does not run in between.
    const double arriving[] = {0.4, 0.3, std::nan(""), 1.7};
    // 0.3 would step back and NaN is no value, so both leave 0.4 standing; 1.7 is held at 1.
    const double shown[] = {0.4, 0.4, 0.4, 1};
    for (int i = 0; i < 4; ++i) {
        model->updateExportProgress(arriving[i], id);
        EXPECT_EQ(model->progress(), shown[i]) << i;
        model->updateExportProgress(0.2, QUuid::createUuid()); // another export's value
        EXPECT_EQ(model->progress(), shown[i]) << i;
    }
    model->cancelExport();
    waitForExport(*model);
    EXPECT_EQ(model->progress(), 1); // kept after the end
}

// Quitting has to stop exports in all open editors, not just in one. Two models export from
// separate folders, and a single call asks both to stop and returns when both have ended.
TEST_F(VideoEditorExport, QuittingCancelsEveryRunningExportAndWaitsForIt)
{
    awaitTask(RecordingExportJobs::shared().cancelAndWait()); // none running: returns at once

    const test::EditorFolder first(longRecording());
    const test::EditorFolder second(longRecording());
    const auto one = first.load();
    const auto other = second.load();
    test::HeldThreadPool pool;
    panels->saveLocation = first.folder.filePath(QStringLiteral("out.mp4"));
    one->chooseExport(RecordingExport::Format::mp4());
    panels->saveLocation = second.folder.filePath(QStringLiteral("out.mp4"));
    other->chooseExport(RecordingExport::Format::mp4());
    ASSERT_EQ(RecordingExportJobs::shared().jobs.size(), 2);

    // The exports start encoding only once both were asked to stop.
    QTimer::singleShot(0, [&pool] { pool.release(); });
    // The timer fires when the await lets the event loop run, and by then the call has asked both
    // exports to stop. Without the release the held jobs would never end, and neither would this
    // wait.
    awaitTask(RecordingExportJobs::shared().cancelAndWait());
    EXPECT_TRUE(RecordingExportJobs::shared().jobs.empty());
    for (const VideoEditorModel* model : {one.get(), other.get()}) {
        EXPECT_FALSE(model->exporting());
        EXPECT_EQ(model->message(), QStringLiteral("Export cancelled."));
    }
}

TEST_F(VideoEditorExport, AnExportWhoseFileIsInPlaceNoLongerCountsAsRunning)
{
    // A quit asked between the file's placing and the main thread's note of it has nothing to wait for.
    const test::EditorFolder folder;
    const auto model = folder.load();
    const QString target = folder.folder.filePath(QStringLiteral("out.mp4"));
    panels->saveLocation = target;
    model->chooseExport(RecordingExport::Format::mp4());
    EXPECT_TRUE(RecordingExportJobs::shared().running());

    // No event is handled meanwhile, so the export's ending stays unnoted.
    QDeadlineTimer deadline(120000);
    while (RecordingExportJobs::shared().running() && !deadline.hasExpired()) QThread::msleep(5);
    // running() changes as soon as the worker has put the file in place, while the entry in jobs
    // waits for the main thread. The loop above only sleeps and handles no events, which keeps the
    // two apart long enough to check both.
    EXPECT_FALSE(RecordingExportJobs::shared().running());
    EXPECT_TRUE(QFile::exists(target));
    EXPECT_EQ(RecordingExportJobs::shared().jobs.size(), 1);
    EXPECT_TRUE(model->exporting());

    // Waiting handles events again, so the main thread now notes the ending and removes the job.
    waitForExport(*model);
    EXPECT_TRUE(RecordingExportJobs::shared().jobs.empty());
}

// Closing counts typed but uncommitted text as an edit. Valid text is applied and saved; text
// outside the recording makes saveForClose return false, which leaves the stored project as it
// was.
TEST(VideoEditorClose, SaveForCloseAppliesWhatWasTypedOrRefuses)
{
    const test::EditorFolder folder(test::fourSeconds());
    const auto model = folder.load();
    EXPECT_TRUE(model->saveForClose()); // nothing to save

    model->setStartText(QStringLiteral("1"));
    EXPECT_TRUE(model->saveForClose());
    EXPECT_EQ(RecordingProjectStore::load(folder.video).selection, (RecordingEditSelection{1, 4}));

    const QByteArray saved = *RecordingProjectStore::rawData(folder.video);
    model->setEndText(QStringLiteral("9"));
    EXPECT_FALSE(model->saveForClose());
    EXPECT_EQ(model->message(), VideoEditorModel::typedBoundsSentence());
    EXPECT_EQ(*RecordingProjectStore::rawData(folder.video), saved);

    // Typed zoom times are applied too.
    model->setEndText(QStringLiteral("4"));
    // The refused 9 has just been replaced by 4. Left standing, it would make the next
    // saveForClose fail before the zoom time could be shown to be saved.
    model->seek(2);
    model->addZoom();
    awaitTask(model->waitForPreview());
    model->setZoomEndText(QStringLiteral("3.5"));
    EXPECT_TRUE(model->saveForClose());
    EXPECT_EQ(RecordingProjectStore::load(folder.video).zooms->clips.front().end, 3.5);
}

// At a quit nobody answers: typed times that are refused are left out; edits that cannot be saved in place
// (a full disk) are kept in the temporary folder, stamped with the recording they were made on.
TEST(VideoEditorClose, KeepForQuitLeavesRefusedTypingOutAndKeepsWhatCannotBeSaved)
{
    // Declared before the disk that is mounted inside it, so it is destroyed after the disk.
    QTemporaryDir folder;
    const test::SmallDisk small(folder.filePath(QStringLiteral("small disk")), "1m");
    if (!small.mounted()) GTEST_SKIP() << small.reason().toStdString();
    // The recording lies on the small disk, and its project is stored next to it, so filling that
    // disk is enough to make the save fail.
    const QString video = test::MediaFixture().write(QDir(small.path()).filePath(QStringLiteral("recording.mp4")));
    const auto model = std::make_unique<VideoEditorModel>(
        video, std::make_unique<test::FakePreviewPlayer>(std::make_shared<test::FakePreviewPlayer::Record>()));
    awaitTask(model->prepare());
    ASSERT_TRUE(model->range());

    model->setStartText(QStringLiteral("00:09.000"));
    // Where saveForClose reports a refusal, this puts the field back to the start in force and
    // goes on. Nothing else was edited, so no copy is made and no path returned.
    EXPECT_EQ(model->keepForQuit(), std::nullopt);
    EXPECT_EQ(model->startText(), QStringLiteral("00:00.000"));
    EXPECT_FALSE(QFile::exists(RecordingProjectStore::projectPath(video))) << "nothing to save";

    small.fill();
    model->setEndText(QStringLiteral("00:00.500"));
    // The bounds themselves are valid, so this returns true even though the save behind it fails;
    // the failure shows in hasUnsavedEdits.
    ASSERT_TRUE(model->commitFields());
    ASSERT_TRUE(model->hasUnsavedEdits()) << "the disk is full";
    const std::optional<QString> copy = model->keepForQuit();
    ASSERT_TRUE(copy);
    EXPECT_EQ(QFileInfo(*copy).absolutePath(), QDir(QDir::tempPath()).absolutePath());
    EXPECT_TRUE(QFileInfo(*copy).fileName().startsWith(QStringLiteral("recording.veskvideo.recovered-")));
    // The copy has to be a complete project that the normal parser accepts, since it is the one
    // place where these edits survive.
    const auto kept = RecordingEditProject::fromJson(
        Json::parseOrdered(Files::readUpTo(*copy, RecordingProjectStore::maximumBytes), QStringLiteral("The copy")));
    EXPECT_EQ(kept.selection, (RecordingEditSelection{0, 0.5}));
    EXPECT_EQ(kept.sourceBytes, QFileInfo(video).size());
    // The failed save must not leave a partial project or a temporary file on the full disk.
    EXPECT_EQ(QDir(small.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{QStringLiteral("filler"), QStringLiteral("recording.mp4")}));
    // The copy lies in the system's temporary folder, outside this test's own, so nothing else
    // here would remove it.
    QFile::remove(*copy);
}

// close() ends an open drag the way endTrimGesture does, with one undo step and one save, and then
// lets go of the player. Calls and builds that arrive later change neither the player nor the
// stored project.
TEST(VideoEditorClose, ClosingSavesAnOpenDragThenIgnoresEverythingLate)
{
    const test::EditorFolder folder(test::fourSeconds());
    const auto model = folder.load();
    RecordingCanvasOptions framed = model->canvas();
    framed.enabled = true;
    model->changeCanvas(framed); // its preview build is under way when the editor closes
    // Taken before the close and awaited after it, so the test can continue at a point where the
    // build has certainly ended.
    QCoro::Task<> building = model->waitForPreview();
    model->beginTrimGesture();
    model->changeStart(1);
    model->changeStart(1.5);
    // This is the state saved by the canvas change; the two drag moves are not in the file yet.
    EXPECT_EQ(RecordingProjectStore::load(folder.video).selection, (RecordingEditSelection{0, 4}));
    const int replaced = folder.player->replaced;

    model->close();
    EXPECT_TRUE(model->closed());
    EXPECT_TRUE(model->canUndo());
    EXPECT_EQ(RecordingProjectStore::load(folder.video).selection, (RecordingEditSelection{1.5, 4}));
    // The player can outlive the model's interest in it, so no callback may stay registered with
    // it after closing.
    EXPECT_TRUE(folder.player->observers.empty());
    EXPECT_TRUE(folder.player->endObservers.empty());

    // The build ends only after the point where it would have shown its late preview.
    awaitTask(std::move(building));
    model->togglePlayback();
    model->seek(3);
    folder.player->finishSeeks();
    EXPECT_EQ(folder.player->replaced, replaced); // the build started before closing is dropped
    EXPECT_EQ(folder.player->plays, 0);
    model->changeStart(0.5);
    EXPECT_EQ(RecordingProjectStore::load(folder.video).selection, (RecordingEditSelection{1.5, 4}));
}

// close() returns while the job is still held, so it can do no more than ask it to stop. The model
// has to live on until the job has ended and the ending is noted.
TEST_F(VideoEditorExport, ClosingStopsTheRunningExport)
{
    const test::EditorFolder folder(longRecording());
    const auto model = folder.load();
    panels->saveLocation = folder.folder.filePath(QStringLiteral("out.mp4"));
    test::HeldThreadPool pool;
    model->chooseExport(RecordingExport::Format::mp4());
    ASSERT_TRUE(model->exporting());
    model->close();
    pool.release();
    waitForExport(*model);
    EXPECT_EQ(model->message(), QStringLiteral("Export cancelled."));
    EXPECT_FALSE(QFile::exists(folder.folder.filePath(QStringLiteral("out.mp4"))));
    EXPECT_TRUE(RecordingExportJobs::shared().jobs.empty());
}

// Typed zoom times are applied before an export, which starts a new preview build, and the panel
// opens when that build is done. If the editor closes in between, the panel must not open at all.
TEST_F(VideoEditorExport, TypedZoomTimesAreAppliedAndPreviewedBeforeThePanel)
{
    const test::EditorFolder folder(test::fourSeconds());
    const auto model = folder.load();
    model->seek(1);
    model->addZoom();
    awaitTask(model->waitForPreview());

    for (const bool closing : {false, true}) {
        SCOPED_TRACE(closing);
        // The passes type different times, so the second has a change to apply as well and again
        // starts a build.
        model->setZoomEndText(closing ? QStringLiteral("2.5") : QStringLiteral("2.8"));
        model->chooseExport(RecordingExport::Format::mp4());
        EXPECT_FALSE(model->hasPendingZoomTiming());
        EXPECT_TRUE(model->preparingCanvas());
        // The panel has not been asked in this pass yet; the one request seen while closing comes
        // from the first pass.
        EXPECT_EQ(panels->saveRequests.size(), closing ? 1 : 0);
        if (closing) {
            // Awaited after the export's own wait, so it resumes after the point where a late panel would show.
            QCoro::Task<> building = model->waitForPreview();
            model->close();
            awaitTask(std::move(building));
            EXPECT_EQ(panels->saveRequests.size(), 1);
        } else {
            EXPECT_TRUE(eventually([&] { return panels->saveRequests.size() == 1; }));
            EXPECT_FALSE(model->preparingCanvas());
        }
    }
    // The time typed last was applied even though closing stopped its export.
    EXPECT_EQ(model->zooms().clips.front().end, 2.5);
}
