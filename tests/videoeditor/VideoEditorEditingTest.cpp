/*
 * Runs VideoEditorModel through splitting, trimming, cutting, undo and recovery, and compares what
 * it holds in memory with the project file stored next to the recording. A test usually builds a
 * folder with a short recording, loads a model from it, makes an edit and reads the project back
 * through RecordingProjectStore, so a change that reaches just one of the two sides is noticed.
 * Edits save themselves, so there is no separate save call. An edit that changes the timeline
 * starts a preview build during which further edits are ignored, which is why waitForPreview
 * stands between many of the steps.
 */
#include "recording/capture/RecordingPointerStore.h"
#include "recording/edit/RecordingProjectStore.h"
#include "videoeditor/model/VideoEditorModel.h"

#include "VideoEditorFixtures.h"
#include "support/AwaitTask.h"
#include "support/PointerTrackFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace vesk;
using vesk::test::awaitTask;

namespace {

// Start of the canvas message after a failed save. The reason follows it directly, so the tests
// can compare the complete sentence.
const QString savedEditsPrefix = QStringLiteral("Couldn’t save the recording edits. ");

// Finds what was put aside under the recovery name. The filter takes files alone, so a pipe or a
// folder put aside would not be listed; the test that expects those lists the folder itself with
// wider filters.
QStringList recoveredCopies(const test::EditorFolder& folder)
{
    return QDir(folder.folder.path()).entryList({QStringLiteral("recording.veskvideo.recovered-*")}, QDir::Files);
}

} // namespace

// One history from start to end: four seconds split at 2.5 give clips 0 to 2.5 and 2.5 to 4, and
// removing the second leaves 2.5 seconds. After each accepted edit the stored project has to agree
// with the model, after undo and redo as well.
TEST(VideoEditorEditing, SplitSelectAndRemoveAClipThenUndoAndRedo)
{
    const test::EditorFolder folder(test::fourSeconds());
    const auto model = folder.load();
    // Kept for later, because the left part of a split must go on under the old id while the right
    // part gets a new one.
    const QUuid first = model->edits()->segments.front().id;

    model->seek(2.5);
    ASSERT_TRUE(model->canSplit());
    model->split();
    EXPECT_EQ(model->message(), QStringLiteral("Split at the playhead. Select a clip below to remove it."));
    ASSERT_EQ(model->edits()->segments.size(), 2);
    EXPECT_EQ(model->edits()->segments[0].id, first);
    EXPECT_NE(model->edits()->segments[1].id, first);
    EXPECT_FALSE(model->selectedSegment());
    EXPECT_FALSE(model->preparingCanvas()); // the timeline did not change, so neither does the preview
    EXPECT_EQ(RecordingProjectStore::load(folder.video).edits, model->edits());

    const QUuid second = model->edits()->segments[1].id;
    // Moves the playhead away from the split, so that the position of 2.5 checked below can come
    // from nothing but the selection of the second clip.
    model->seek(0);
    model->selectSegment(second);
    EXPECT_EQ(model->selectedSegment(), second);
    EXPECT_EQ(model->position(), 2.5);

    model->removeSelectedSegment();
    EXPECT_EQ(model->message(), QStringLiteral("Clip removed. Undo restores it."));
    EXPECT_FALSE(model->hasError());
    ASSERT_EQ(model->edits()->segments.size(), 1);
    // Segment bounds count in the recording's time, the range in the edited timeline. Both give
    // 2.5 here because the remaining clip starts at 0.
    EXPECT_EQ(model->edits()->segments[0].end, 2.5);
    EXPECT_EQ(model->range()->start, 0);
    EXPECT_EQ(model->range()->end, 2.5);
    EXPECT_FALSE(model->selectedSegment());
    const RecordingEditProject saved = RecordingProjectStore::load(folder.video);
    EXPECT_EQ(saved.version, 2);
    ASSERT_TRUE(saved.edits);
    EXPECT_EQ(saved.edits->segments.size(), 1);
    EXPECT_EQ(saved.selection, (RecordingEditSelection{0, 2.5}));
    EXPECT_FALSE(model->hasUnsavedEdits());

    // One clip left: nothing more to remove.
    awaitTask(model->waitForPreview());
    // The wait just before this matters: an edit made while the preview builds is ignored, and the
    // removal would then fail for that reason instead of for being asked on the last clip.
    model->selectSegment(first);
    model->removeSelectedSegment();
    EXPECT_EQ(model->edits()->segments.size(), 1);

    model->undoEdit();
    EXPECT_EQ(model->message(), QStringLiteral("Recording edit restored."));
    ASSERT_EQ(model->edits()->segments.size(), 2);
    EXPECT_EQ(model->range()->end, 4);
    // The split is a step of its own beneath the removal, so after one undo there is still
    // something to undo, and the removal can be redone.
    EXPECT_TRUE(model->canUndo());
    EXPECT_TRUE(model->canRedo());
    EXPECT_EQ(RecordingProjectStore::load(folder.video).edits, model->edits());
    awaitTask(model->waitForPreview());
    model->redoEdit();
    EXPECT_EQ(model->edits()->segments.size(), 1);
    EXPECT_FALSE(model->canRedo());
    EXPECT_EQ(RecordingProjectStore::load(folder.video).edits, model->edits());
}

// Typed times go to the nearest frame, and the pair is taken or refused as a whole. Accepting
// moves the playhead to the new start; refusing leaves range, history and typed text as they were.
TEST(VideoEditorEditing, TypedBoundsAreSnappedToFramesOrRefused)
{
    const test::EditorFolder folder(test::fourSeconds());
    // At 30 frames per second 1.01 s is frame 30.3, which becomes frame 30, or 1 s. For the same
    // reason 1 to 1.01 holds no whole frame and is refused. Past the end there is a small
    // tolerance: 4.0005 counts as 4, while 4.001 is already outside.
    const struct {
        const char* start;
        const char* end;
        std::optional<std::pair<double, double>> range;
    } cases[] = {
        {"1", "2", std::pair{1.0, 2.0}},
        {"1.01", "2", std::pair{1.0, 2.0}},
        {"0", "4.0005", std::pair{0.0, 4.0}},
        {"1", "1.01", std::nullopt},
        {"2", "1", std::nullopt},
        {"0", "4.001", std::nullopt},
        {"one", "2", std::nullopt},
    };
    for (const auto& c : cases) {
        // A new model starts without undo steps, but the folder is shared, so it finds the project
        // that earlier accepted rows saved. The last accepted row leaves 0 to 4 there, which fits
        // the end of 4 that the refused rows expect; keep that order when adding rows.
        const auto model = folder.load();
        model->setStartText(QString::fromLatin1(c.start));
        model->setEndText(QString::fromLatin1(c.end));
        EXPECT_EQ(model->commitFields(), c.range.has_value()) << c.start << " " << c.end;
        if (c.range) {
            EXPECT_EQ(model->range()->start, c.range->first) << c.start;
            EXPECT_EQ(model->range()->end, c.range->second) << c.end;
            EXPECT_EQ(model->message(), QStringLiteral("Drag the handles to choose the part to keep."));
            EXPECT_FALSE(model->hasError());
            EXPECT_EQ(model->position(), c.range->first);
        } else {
            EXPECT_EQ(model->message(), QStringLiteral("Enter a start and end within the recording, at least one frame apart."));
            EXPECT_TRUE(model->hasError());
            EXPECT_EQ(model->startText(), QString::fromLatin1(c.start)); // the typed text stays for correcting
            EXPECT_EQ(model->range()->end, 4);
            EXPECT_FALSE(model->canUndo());
        }
    }

    // Before loading there is nothing to reset.
    folder.open()->reset();

    // Committing what the fields already show saves, but is no step of its own.
    const auto model = folder.load();
    EXPECT_TRUE(model->commitFields());
    EXPECT_FALSE(model->canUndo());
    EXPECT_TRUE(RecordingProjectStore::rawData(folder.video));
}

// Dragged bounds never fail as typed ones do: they are snapped, held inside the recording and kept
// at least one frame apart. Moves between beginTrimGesture and endTrimGesture are gathered into
// one undo step and one save.
TEST(VideoEditorEditing, DraggedBoundsSnapAndAGestureIsOneStep)
{
    const test::EditorFolder folder(test::fourSeconds());
    const auto model = folder.load();
    // 2.01 s is frame 60.3, so the end lands on frame 60, exactly 2 s.
    model->changeEnd(2.01);
    EXPECT_EQ(model->range()->end, 2);
    EXPECT_DOUBLE_EQ(model->position(), 2 - 1 / 30.0); // the selection's last frame
    // A start dragged past the end stops one frame before it, at 2 - 1/30, so the selection cannot
    // become empty or turn around.
    model->changeStart(3);
    EXPECT_DOUBLE_EQ(model->range()->start, 2 - 1 / 30.0);
    model->changeStart(-1);
    EXPECT_EQ(model->range()->start, 0);
    model->changeEnd(9);
    EXPECT_EQ(model->range()->end, 4);
    // NaN compares false with everything, so holding a value between limits does not catch it; it
    // has to leave the range alone.
    model->changeEnd(std::nan(""));
    EXPECT_EQ(model->range()->end, 4);
    EXPECT_EQ(model->startText(), QStringLiteral("00:00.000"));
    EXPECT_EQ(model->endText(), QStringLiteral("00:04.000"));

    // Four separate moves were four steps; a drag is one, saved once it ends.
    QFile::remove(folder.projectPath());
    // The project written by the moves above has just been removed. That makes its absence during
    // the drag proof that nothing was saved, and lets this model begin with the whole recording.
    const auto dragged = folder.load();
    dragged->beginTrimGesture();
    dragged->changeStart(1);
    dragged->changeStart(1.5);
    EXPECT_FALSE(RecordingProjectStore::rawData(folder.video)); // nothing saved mid-drag
    EXPECT_FALSE(dragged->canUndo());
    dragged->endTrimGesture();
    EXPECT_EQ(RecordingProjectStore::load(folder.video).selection, (RecordingEditSelection{1.5, 4}));
    EXPECT_TRUE(dragged->canUndo());
    awaitTask(dragged->waitForPreview());
    // Goes back to the range from before the gesture, start 0, and not to the 1 that the drag
    // passed on its way to 1.5.
    dragged->undoEdit();
    EXPECT_EQ(dragged->range()->start, 0);
    EXPECT_FALSE(dragged->canUndo());

    // A drag back to where it began leaves no step.
    dragged->beginTrimGesture();
    dragged->changeEnd(2);
    dragged->changeEnd(4);
    dragged->endTrimGesture();
    EXPECT_FALSE(dragged->canUndo());
}

// Cutting 1 to 2 out of four seconds leaves 0 to 1 and 2 to 4, which play as three seconds. The
// playhead ends up at 1, where the two parts now meet.
TEST(VideoEditorEditing, CutSelectionJoinsWhatRemains)
{
    const test::EditorFolder folder(test::fourSeconds());
    const auto model = folder.load();
    model->setStartText(QStringLiteral("1"));
    // A bound that cannot be read stops the cut before any clip is touched, with the same message
    // that commitFields gives.
    model->setEndText(QStringLiteral("x"));
    model->cutSelection();
    EXPECT_EQ(model->message(), QStringLiteral("Enter a start and end within the recording, at least one frame apart."));
    EXPECT_EQ(model->edits()->segments.size(), 1);

    EXPECT_FALSE(model->canCut()); // not the whole recording
    model->setEndText(QStringLiteral("2"));
    model->cutSelection(); // commits the typed bounds first
    EXPECT_EQ(model->message(), QStringLiteral("Selection removed. The remaining clips play together."));
    ASSERT_EQ(model->edits()->segments.size(), 2);
    // The clips keep their times in the recording, so the second one still starts at 2 although it
    // plays from 1 in the edited timeline.
    EXPECT_EQ(model->edits()->segments[0].end, 1);
    EXPECT_EQ(model->edits()->segments[1].start, 2);
    EXPECT_EQ(model->range()->start, 0);
    EXPECT_EQ(model->range()->end, 3);
    EXPECT_EQ(model->position(), 1);
    EXPECT_EQ(model->endText(), QStringLiteral("00:03.000"));
    EXPECT_TRUE(model->preparingCanvas());
    // Nothing else edits while the new preview is being built.
    model->undoEdit();
    model->split();
    EXPECT_EQ(model->edits()->segments.size(), 2);
    // An ignored undo must not move its step over to the redo side either. The same call works
    // further down, once the build has ended.
    EXPECT_FALSE(model->canRedo());
    awaitTask(model->waitForPreview());
    EXPECT_FALSE(model->preparingCanvas());
    model->undoEdit();
    EXPECT_EQ(model->edits()->segments.size(), 1);
}

// Edits belong to the recording as it was opened. If the file changes afterwards, the edit that
// discovers it stays visible but is not written, and from then on both further edits and the
// restore are refused, while clips can still be selected.
TEST(VideoEditorEditing, TouchedRecordingRefusesTheSaveAndTheRestore)
{
    const test::EditorFolder folder(test::fourSeconds());
    const auto model = folder.load();
    model->seek(2);
    model->split();
    // The clips and the stored bytes are copied before the recording is touched, so the later
    // checks compare with the last state that was saved properly.
    const RecordingEdits split = *model->edits();
    const QByteArray saved = *RecordingProjectStore::rawData(folder.video);

    folder.touchVideo();
    model->changeStart(1);
    EXPECT_EQ(model->range()->start, 1); // the edit stays applied, unsaved
    EXPECT_EQ(model->canvasMessage(),
              savedEditsPrefix + QStringLiteral("This recording changed while it was open. Reopen it before applying these edits."));
    // This turns true although it was a save that failed. It differs from a project changed
    // elsewhere, where the same flag stays false.
    EXPECT_TRUE(model->projectReadFailed());
    EXPECT_TRUE(model->sourceHasChanged());
    EXPECT_TRUE(model->hasUnsavedEdits());
    EXPECT_EQ(RecordingProjectStore::rawData(folder.video), saved);

    // Clips can still be picked to look at.
    model->selectSegment(split.segments[1].id);
    EXPECT_EQ(model->position(), 2);

    // The restore would replace the stored project, so it is refused as well: clips and range
    // stay, and no recovered copy appears.
    model->restoreOriginalTimeline();
    EXPECT_EQ(model->edits(), split);
    EXPECT_EQ(model->range()->start, 1);
    EXPECT_EQ(model->range()->end, 4);
    EXPECT_TRUE(recoveredCopies(folder).isEmpty());
    // Further edits are refused.
    model->changeEnd(3);
    EXPECT_EQ(model->range()->end, 4);
}

// The save compares the project on disk with what was there at loading. Rewritten, removed or
// newly created all count as a change, and in each case the other side's state is left as found
// while the edit remains unsaved in the model.
TEST(VideoEditorEditing, ProjectChangedElsewhereIsNotOverwritten)
{
    const struct {
        const char* name;
        bool existedAtOpening;
        std::optional<QByteArray> elsewhere; // none: removed
    } cases[] = {
        {"written", true, QByteArray("{}")},
        {"removed", true, std::nullopt},
        {"created", false, QByteArray("{}")},
    };
    for (const auto& c : cases) {
        const test::EditorFolder folder(test::fourSeconds());
        // Has to come before the load, since the model judges later changes by what it found then.
        // Without a project at that moment, one that turns up afterwards is the change.
        if (c.existedAtOpening) RecordingProjectStore::save(RecordingEditProject{}, folder.video);
        const auto model = folder.load();
        if (c.elsewhere) folder.writeSideFile(folder.projectPath(), *c.elsewhere);
        else QFile::remove(folder.projectPath());
        model->changeStart(1);
        EXPECT_EQ(model->canvasMessage(),
                  savedEditsPrefix
                      + QStringLiteral("The recording or its saved project changed elsewhere. Reopen it before saving more edits."))
            << c.name;
        EXPECT_TRUE(model->hasUnsavedEdits()) << c.name;
        EXPECT_FALSE(model->projectReadFailed()) << c.name;
        // Compares optionals, so for the removed project it also checks that the save did not
        // create the file again.
        EXPECT_EQ(RecordingProjectStore::rawData(folder.video), c.elsewhere) << c.name;
    }
}

// A project that can be read but not used blocks editing until the original timeline is restored.
// The restore first keeps the old bytes under a recovery name and then writes a fresh project in
// their place.
TEST(VideoEditorEditing, UnusableProjectIsKeptAsOneRecoveredCopyAndReplaced)
{
    const test::EditorFolder folder(test::fourSeconds());
    // Begins with what a default project writes and alters the version alone, so the refusal rests
    // on that number and not on broken JSON.
    Json::Ordered stored = RecordingEditProject{}.toJson();
    stored["version"] = 9;
    const QByteArray unusable = QByteArray::fromStdString(stored.dump());
    folder.writeSideFile(folder.projectPath(), unusable);
    const auto model = folder.load();
    ASSERT_TRUE(model->projectReadFailed());
    EXPECT_EQ(model->canvasMessage(), VideoEditorModel::projectUnreadableSentence());
    // Were this edit accepted, its save would replace the unusable project before a copy of it
    // exists.
    model->changeStart(1);
    EXPECT_EQ(model->range()->start, 0);

    model->restoreOriginalTimeline();
    EXPECT_EQ(model->message(), QStringLiteral("Original timeline restored."));
    EXPECT_FALSE(model->projectReadFailed());
    EXPECT_FALSE(model->canvasMessage());
    const QStringList copies = recoveredCopies(folder);
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(copies.front().size(), QStringLiteral("recording.veskvideo.recovered-").size() + 36);
    QFile copy(folder.folder.filePath(copies.front()));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    // The copy has to match byte for byte; a project parsed and written again would not do.
    EXPECT_EQ(copy.readAll(), unusable);
    const RecordingEditProject replaced = RecordingProjectStore::load(folder.video);
    EXPECT_EQ(replaced.version, 2);
    ASSERT_TRUE(replaced.edits);
    EXPECT_EQ(replaced.edits->segments.size(), 1);
    EXPECT_TRUE(model->canUndo());
}

// Covers project paths that hold something other than a readable file of permitted size. Such an
// entry is moved aside as it is, since a pipe, a link or a folder has no contents that could
// simply be copied, and the name becomes free for the new project.
TEST(VideoEditorEditing, UnreadableProjectIsMovedAsideWholeAndReplaced)
{
    enum class Kind { tooLarge, pipe, link, folder };
    const struct {
        const char* name;
        Kind kind;
    } cases[] = {{"too large", Kind::tooLarge}, {"a pipe", Kind::pipe}, {"a link", Kind::link}, {"a folder", Kind::folder}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const test::EditorFolder folder(test::fourSeconds());
        const QString project = folder.projectPath();
        // One byte above the limit, the smallest size that has to be refused.
        const QByteArray huge(RecordingProjectStore::maximumBytes + 1, ' ');
        const QString elsewhere = folder.folder.filePath(QStringLiteral("elsewhere.json"));
        switch (c.kind) {
        case Kind::tooLarge: folder.writeSideFile(project, huge); break;
        // Opening a pipe for reading normally blocks until something opens it for writing, so a
        // load that opened it like a file would hang here.
        case Kind::pipe: ASSERT_EQ(::mkfifo(QFile::encodeName(project).constData(), 0600), 0); break;
        case Kind::link:
            // The link leads to a project that the store itself wrote, so it is the link that gets
            // refused and not the contents behind it.
            RecordingProjectStore::save(RecordingEditProject{}, folder.video);
            ASSERT_TRUE(QFile::rename(project, elsewhere));
            ASSERT_TRUE(QFile::link(elsewhere, project));
            break;
        case Kind::folder: ASSERT_TRUE(QDir().mkdir(project)); break;
        }
        const auto model = folder.load();
        ASSERT_TRUE(model->projectReadFailed());

        model->restoreOriginalTimeline();
        EXPECT_EQ(model->message(), QStringLiteral("Original timeline restored."));
        EXPECT_FALSE(model->projectReadFailed());
        EXPECT_FALSE(model->canvasMessage());
        // The new project took the old one's place; the old one is kept as it was under the recovery name.
        EXPECT_EQ(RecordingProjectStore::load(folder.video).edits->segments.size(), 1);
        // QDir::Files would pass over a folder, and pipes are listed only with QDir::System, so
        // the filter is wider than the one in recoveredCopies.
        const QStringList aside = QDir(folder.folder.path()).entryList({QStringLiteral("recording.veskvideo.recovered-*")},
                                                                        QDir::AllEntries | QDir::System);
        ASSERT_EQ(aside.size(), 1);
        const QFileInfo kept(folder.folder.filePath(aside.front()));
        switch (c.kind) {
        case Kind::tooLarge: EXPECT_EQ(kept.size(), huge.size()); break;
        case Kind::pipe: EXPECT_FALSE(kept.isFile() || kept.isDir()); break;
        // The link itself was moved and still points to the same file; its target was neither
        // moved nor copied in its stead.
        case Kind::link: EXPECT_EQ(kept.symLinkTarget(), elsewhere); break;
        case Kind::folder: EXPECT_TRUE(kept.isDir()); break;
        }
        // Editing and saving go on.
        model->changeStart(1);
        EXPECT_EQ(RecordingProjectStore::load(folder.video).selection->start, 1);
    }
}

// The version written depends on the contents: 2 for plain edits, 3 once a cursor track is
// included, 4 when a zoom track has to be stored.
TEST(VideoEditorEditing, SavedVersionFollowsWhatTheProjectHolds)
{
    // An enabled track without zooms is dropped on saving, so the file stays at 2. A disabled one
    // is kept although it is just as empty, and raises the version to 4.
    const struct {
        const char* name;
        bool cursor;
        std::optional<RecordingZoomTrack> zooms;
        std::int64_t version;
    } cases[] = {
        {"plain", false, std::nullopt, 2},
        {"enabled track without zooms", false, RecordingZoomTrack{true, {}}, 2},
        {"disabled track without zooms", false, RecordingZoomTrack{false, {}}, 4},
        {"cursor track", true, std::nullopt, 3},
    };
    for (const auto& c : cases) {
        // The cursor fixture lasts ten seconds.
        test::MediaFixture fixture;
        // 300 frames at 30 per second give the same ten seconds; a cursor track of another length
        // than its recording would be unusable.
        fixture.frames = 300;
        const test::EditorFolder folder(fixture);
        if (c.cursor) {
            folder.writeSideFile(RecordingPointerStore::cursorPath(folder.video),
                                 RecordingPointerStore::data(test::shortPointerTrack(), folder.video));
        }
        RecordingEditProject project;
        project.edits = RecordingEdits(10, 30, {{QUuid::createUuid(), 0, 10}});
        project.zooms = c.zooms;
        RecordingProjectStore::save(project, folder.video);
        const auto model = folder.load();
        // Makes the model save again, so the version read back below comes from the model's own
        // save and not from the setup.
        model->changeStart(1);
        const RecordingEditProject saved = RecordingProjectStore::load(folder.video);
        EXPECT_EQ(saved.version, c.version) << c.name;
        EXPECT_EQ(saved.pointer.has_value(), c.cursor) << c.name;
        EXPECT_EQ(saved.zooms.has_value(), c.version == 4) << c.name;
    }
}

// With a limit of 100, the 101st move pushes out the oldest step, the one that led back to a start
// of 0. A hundred undos therefore end at 1/30, the result of the first move.
TEST(VideoEditorEditing, HistoryKeepsTheNewestHundredSteps)
{
    const test::EditorFolder folder(test::fourSeconds());
    const auto model = folder.load();
    // 101 steps: the start moves one frame at a time.
    for (int step = 1; step <= VideoEditorModel::historyLimit + 1; ++step) model->changeStart(step / 30.0);
    int undone = 0;
    while (model->canUndo()) {
        model->undoEdit();
        // An undo asked during a preview build does nothing, so without this wait the count could
        // include undos that never happened.
        awaitTask(model->waitForPreview());
        ++undone;
    }
    EXPECT_EQ(undone, VideoEditorModel::historyLimit);
    // The first step is gone: undoing stops after it.
    EXPECT_DOUBLE_EQ(model->range()->start, 1 / 30.0);
    EXPECT_TRUE(model->canRedo());
}
