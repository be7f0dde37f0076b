/*
 * Exercises VideoEditorModel against real files in a temporary folder: construction, loading, and
 * the static smoothing function. Saved project and cursor files are read when the model is
 * constructed, so a test writes them before open() and can check what was read straight away. What
 * depends on the recording itself, such as its length, size and thumbnails, is known after
 * prepare(), which awaitTask() runs to its end. A side file that looked fine after open() can
 * therefore still be refused while loading. The last two tests call smoothed() on hand-made
 * samples and need no recording.
 */
#include "recording/capture/RecordingPointerStore.h"
#include "recording/edit/RecordingProjectStore.h"
#include "videoeditor/model/VideoEditorModel.h"

#include "VideoEditorFixtures.h"
#include "support/AwaitTask.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace vesk;
using vesk::test::awaitTask;

namespace {

// A cursor track that fits the default one-second recording: 30 samples from 0 to 29/30 s, moving
// right from x = 0.1 to 0.39. The size of 2 is a marker that lets tests tell the track's own
// options from a project's.
RecordingPointerTrack oneSecondPointer()
{
    RecordingPointerTrack track;
    track.duration = 1;
    RecordingPointerSection section;
    section.start = 0;
    section.end = 1;
    for (int i = 0; i < 30; ++i) section.samples.append({i / 30.0, 0.1 + i / 100.0, 0.5, true});
    track.sections = {section};
    track.defaultOptions.size = 2;
    return track;
}

} // namespace

// Between open() and prepare() the model has a project and default options but no range, which is
// why the first half checks state before loading.
TEST(VideoEditorModel, OpensAnUneditedRecordingWhole)
{
    const test::EditorFolder folder;
    const auto model = folder.open();
    EXPECT_EQ(folder.player->opened, QStringList{folder.video});
    ASSERT_TRUE(model->savedProject());
    EXPECT_FALSE(model->savedData());
    EXPECT_EQ(model->canvas(), RecordingCanvasOptions{});
    EXPECT_EQ(model->zooms(), RecordingZoomTrack{});
    EXPECT_FALSE(model->projectReadFailed());
    EXPECT_FALSE(model->range());
    EXPECT_EQ(model->message(), QStringLiteral("Drag the handles to choose the part to keep."));

    QSignalSpy loading(model.get(), &VideoEditorModel::loadingChanged);
    awaitTask(model->prepare());
    // One signal for loading going on and one for it going off; the spy has to exist before
    // prepare() starts to see the first.
    EXPECT_EQ(loading.count(), 2);
    EXPECT_FALSE(model->loading());
    EXPECT_FALSE(model->hasError());
    ASSERT_TRUE(model->range());
    EXPECT_EQ(model->range()->start, 0);
    EXPECT_EQ(model->range()->end, 1);
    EXPECT_EQ(model->range()->frameRate(), 30);
    ASSERT_TRUE(model->edits());
    ASSERT_EQ(model->edits()->segments.size(), 1);
    EXPECT_EQ(model->edits()->segments.front().start, 0);
    EXPECT_EQ(model->edits()->segments.front().end, 1);
    EXPECT_EQ(model->dimensions(), QSizeF(160, 96));
    ASSERT_EQ(model->thumbnails().size(), size_t(VideoEditorModel::thumbnailCount));
    // Frame i of 12 over one second lies at (i + 0.5) / 12 s: frame 1 of 30 for the first, 28 for the last.
    EXPECT_EQ(test::MediaFixture::indexOf(model->thumbnails().front().image), 1);
    // The time is cut down to a frame, not rounded: 11.5 / 12 s is 0.958 s, and 0.958 × 30 = 28.75
    // gives frame 28.
    EXPECT_EQ(test::MediaFixture::indexOf(model->thumbnails().back().image), 28);

    // Loaded once: a second call changes nothing.
    const RecordingEdits edits = *model->edits();
    awaitTask(model->prepare());
    EXPECT_EQ(*model->edits(), edits);
    EXPECT_EQ(loading.count(), 2);
}

// The fixture's frames are 160 by 96 as stored; a quarter turn must swap the two sides in what the
// model reports.
TEST(VideoEditorModel, RotatedRecordingHasUprightDimensions)
{
    test::MediaFixture fixture;
    fixture.rotation = 90;
    const test::EditorFolder folder(fixture);
    const auto model = folder.open();
    awaitTask(model->prepare());
    EXPECT_EQ(model->dimensions(), QSizeF(96, 160));
}

// A file that opens but has no frames gets its own message, and the failed load must still clear
// the loading state.
TEST(VideoEditorModel, SoundOnlyFileDoesNotLoad)
{
    test::MediaFixture fixture;
    fixture.size = QSize();
    fixture.frames = 0;
    fixture.tones = {{0, 1, 440}};
    const test::EditorFolder folder(fixture);
    const auto model = folder.open();
    awaitTask(model->prepare());
    EXPECT_EQ(model->message(), QStringLiteral("This file has no video track."));
    EXPECT_TRUE(model->hasError());
    EXPECT_FALSE(model->range());
    EXPECT_FALSE(model->loading());
    EXPECT_TRUE(model->thumbnails().empty());
}

TEST(VideoEditorModel, UnreadableFileReportsAndMayBeRetried)
{
    const test::EditorFolder folder;
    const QString broken = folder.folder.filePath(QStringLiteral("broken.mp4"));
    folder.writeSideFile(broken, "not a movie");
    // Built by hand because folder.open() is tied to the folder's good recording.
    VideoEditorModel model(broken, std::make_unique<test::FakePreviewPlayer>(folder.player));
    awaitTask(model.prepare());
    EXPECT_TRUE(model.hasError());
    EXPECT_FALSE(model.message().isEmpty());
    EXPECT_FALSE(model.range());

    // QFile::copy() does not overwrite an existing file, so the broken one has to go first. The
    // same model is then prepared again: a failed load must not count as the one load that later
    // calls skip.
    QFile::remove(broken);
    QFile::copy(folder.video, broken);
    awaitTask(model.prepare());
    EXPECT_TRUE(model.range());
}

// A project with cursor options needs a cursor track. Without one both read failures are set on
// opening, with no prepare() call, and the message is the cursor's, not the project's.
TEST(VideoEditorModel, CursorOptionsWithoutACursorFileMakeTheProjectReadOnly)
{
    const test::EditorFolder folder;
    RecordingEditProject project;
    project.pointer = RecordingPointerOptions{};
    RecordingProjectStore::save(project, folder.video);
    const auto model = folder.open();
    EXPECT_TRUE(model->savedData());
    EXPECT_TRUE(model->projectReadFailed());
    EXPECT_TRUE(model->pointerReadFailed());
    EXPECT_EQ(model->canvasMessage(), RecordingPointerTrack::invalidSentence());
}

TEST(VideoEditorModel, UnreadableProjectIsReportedAndTheCursorStillRead)
{
    const test::EditorFolder folder;
    // JSON that breaks off after the key, so parsing fails. The cursor file beside it is good and
    // must be read regardless.
    folder.writeSideFile(RecordingProjectStore::projectPath(folder.video), "{\"version\": ");
    folder.writeSideFile(RecordingPointerStore::cursorPath(folder.video),
                         RecordingPointerStore::data(oneSecondPointer(), folder.video));
    const auto model = folder.open();
    EXPECT_TRUE(model->projectReadFailed());
    EXPECT_FALSE(model->pointerReadFailed());
    EXPECT_FALSE(model->savedProject());
    EXPECT_EQ(model->canvasMessage(), VideoEditorModel::projectUnreadableSentence());
    EXPECT_TRUE(model->pointerTrack());
    EXPECT_EQ(model->pointerOptions().size, 2); // the track's own options without a project
}

TEST(VideoEditorModel, CursorTrackIsSmoothedWhileLoading)
{
    const test::EditorFolder folder;
    folder.writeSideFile(RecordingPointerStore::cursorPath(folder.video),
                         RecordingPointerStore::data(oneSecondPointer(), folder.video));
    RecordingEditProject project;
    project.pointer = RecordingPointerOptions{};
    // Differs from the track's size of 2, so the check below shows which options were taken.
    project.pointer->size = 3;
    RecordingProjectStore::save(project, folder.video);
    const auto model = folder.open();
    EXPECT_EQ(model->pointerOptions().size, 3); // the project's options win over the track's
    awaitTask(model->prepare());
    EXPECT_FALSE(model->projectReadFailed());
    ASSERT_TRUE(model->smoothedPointer());
    // Checks that loading smooths the raw sections with the same function; the numbers it produces
    // are checked in the smoothing tests below.
    EXPECT_EQ(*model->smoothedPointer(), VideoEditorModel::smoothed(model->pointerTrack()->sections));
}

TEST(VideoEditorModel, CursorTrackOfAnotherLengthIsRefusedWhileLoading)
{
    const test::EditorFolder folder;
    RecordingPointerTrack track = oneSecondPointer();
    track.duration = 0.5;
    // The section and its samples shrink with the duration, so the track agrees with itself and
    // disagrees with the one-second recording. Ten samples end at 9/30 = 0.3 s, inside the 0.5 s.
    track.sections.front().end = 0.5;
    track.sections.front().samples.resize(10);
    folder.writeSideFile(RecordingPointerStore::cursorPath(folder.video), RecordingPointerStore::data(track, folder.video));
    const auto shorter = folder.open();
    awaitTask(shorter->prepare());
    // The refusal concerns the cursor alone: the recording still loads and has a range.
    EXPECT_TRUE(shorter->range());
    EXPECT_TRUE(shorter->projectReadFailed());
    EXPECT_TRUE(shorter->pointerReadFailed());
    EXPECT_FALSE(shorter->smoothedPointer());
    EXPECT_EQ(shorter->canvasMessage(), RecordingPointerTrack::invalidSentence());
}

// Ranges here are in edited time. The cut keeps 0 to 0.4 and 0.6 to 1, so without a selection the
// range ends at 0.8, not 1. The saved selection of 0.1 to 0.5 runs across the cut: 0.3 s from the
// first clip and 0.1 s from the second.
TEST(VideoEditorModel, SavedEditsAndSelectionAreRestoredOrReplacedWhenTheyNoLongerFit)
{
    const test::EditorFolder folder;
    const RecordingEdits cut(1, 30, {{QUuid::createUuid(), 0, 0.4}, {QUuid::createUuid(), 0.6, 1}});
    const struct {
        const char* name;
        RecordingEdits edits;
        std::optional<RecordingEditSelection> selection;
        double start, end;
        bool fits;
    } cases[] = {
        {"edits without selection", cut, std::nullopt, 0, 0.8, true},
        {"edits with selection", cut, RecordingEditSelection{0.1, 0.5}, 0.1, 0.5, true},
        {"another source length", RecordingEdits(1.5, 30, {{QUuid::createUuid(), 0, 1.5}}), std::nullopt, 0, 1, false},
        {"a source length within a tenth of a millisecond", RecordingEdits(1.00005, 30, {{QUuid::createUuid(), 0, 0.5}}),
         std::nullopt, 0, 0.5, true},
    };
    // Every pass saves over the project of the pass before and opens a new model on it.
    for (const auto& c : cases) {
        RecordingEditProject project;
        project.edits = c.edits;
        project.selection = c.selection;
        RecordingProjectStore::save(project, folder.video);
        const auto model = folder.open();
        // Even the edits of another length pass here, since the recording's length is not known
        // until prepare(); the mismatch shows in the second check of this flag.
        EXPECT_FALSE(model->projectReadFailed()) << c.name;
        awaitTask(model->prepare());
        ASSERT_TRUE(model->range()) << c.name;
        EXPECT_NEAR(model->range()->start, c.start, 1e-9) << c.name;
        EXPECT_NEAR(model->range()->end, c.end, 1e-9) << c.name;
        EXPECT_EQ(model->projectReadFailed(), !c.fits) << c.name;
        if (c.fits) {
            EXPECT_EQ(model->edits(), c.edits) << c.name;
            // An edited timeline's strip comes with its preview, made of the kept clips.
            EXPECT_EQ(model->thumbnails().size(), size_t(VideoEditorModel::thumbnailCount)) << c.name;
            // There is no waitForPreview() above: prepare() itself must end with the edited
            // preview already built.
            EXPECT_FALSE(model->preparingCanvas()) << c.name;
        } else {
            EXPECT_EQ(model->canvasMessage(), VideoEditorModel::timelineMismatchSentence()) << c.name;
            // Edits that do not fit are replaced by one clip over the whole recording, not trimmed
            // to size.
            ASSERT_EQ(model->edits()->segments.size(), 1) << c.name;
            EXPECT_EQ(model->edits()->segments.front().end, 1) << c.name;
        }
    }
}

// The task is held apart from the model, so the model can be destroyed while its coroutine is
// suspended. Awaiting the task afterwards makes the rest of the coroutine run, which must end
// without touching the destroyed model.
TEST(VideoEditorModel, GoingAwayWhileLoadingPublishesNothingMore)
{
    const test::EditorFolder folder;
    auto model = folder.open();
    QCoro::Task<> loading = model->prepare();
    EXPECT_TRUE(model->loading());
    QSignalSpy thumbnails(model.get(), &VideoEditorModel::thumbnailsChanged);
    model.reset();
    awaitTask(std::move(loading));
    EXPECT_EQ(thumbnails.count(), 0);
}

// A neighbour d seconds away weighs (1 - d / 0.05)^2, the sample itself weighs 1, and the sum is
// divided by the total weight.
TEST(VideoEditorModel, SmoothingWeighsCloseVisibleNeighboursOnly)
{
    RecordingPointerSection section;
    section.samples = {
        {0.00, 0.0, 0.0, true},
        {0.05, 1.0, 1.0, true},  // exactly 0.05 s from both neighbours: used by neither
        {0.10, 0.0, 0.0, true},
        {0.12, 0.5, 0.5, false}, // invisible: copied, and it stops the walks through it
        {0.13, 1.0, 0.0, true},
        {0.155, 0.0, 1.0, true},
    };
    const QList<RecordingPointerSample> out = VideoEditorModel::smoothed({section}).front();
    ASSERT_EQ(out.size(), section.samples.size());
    // Exact equality, since these samples have no neighbour with any weight. Sample 2 is 0.03 s
    // from sample 4, well in reach, but the invisible sample lies between them; were it ignored,
    // out[4].x would be 1 / 1.41, not 0.8.
    for (int i : {0, 1, 2, 3}) EXPECT_EQ(out[i], section.samples[i]) << i;
    // 0.13 and 0.155 are 0.025 s apart: each weighs the other (1 - 0.5)^2 = 0.25.
    EXPECT_NEAR(out[4].x, 1.0 / 1.25, 1e-12);
    EXPECT_NEAR(out[4].y, 0.25 / 1.25, 1e-12);
    EXPECT_NEAR(out[5].x, 0.25 / 1.25, 1e-12);
    // Position alone is averaged; time and visibility are carried over.
    EXPECT_EQ(out[5].time, 0.155);
    EXPECT_TRUE(out[5].visible);
}

TEST(VideoEditorModel, SmoothingWalksAtMostSixteenNeighboursEachWay)
{
    RecordingPointerSection section;
    // At one millisecond apart, 49 neighbours on each side lie within 0.05 s, so the limit of
    // sixteen is what stops the walk. The ones at samples 0 and 17 mark how far it got.
    for (int i = 0; i < 40; ++i) section.samples.append({i * 0.001, i == 0 || i == 17 ? 1.0 : 0.0, 0, true});
    const QList<RecordingPointerSample> out = VideoEditorModel::smoothed({section}).front();
    // Sample 20 reaches back to sample 4, not 3; sample 33 reaches sample 17, sample 34 does not.
    const auto weight = [](int distance) { return std::pow(1 - distance * 0.001 / 0.05, 2); };
    // Starts with the sample's own weight of 1.
    double weights = 1;
    for (int d = 1; d <= 16; ++d) weights += weight(d);
    for (int d = 1; d <= 6; ++d) weights += weight(d); // only samples 34 to 39 lie ahead

    EXPECT_NEAR(out[33].x, weight(16) / weights, 1e-9);
    // Sample 35 is 18 steps from the mark at 17. It is just 0.018 s away, so by time alone it
    // would have picked up some of it.
    EXPECT_EQ(out[35].x, 0);
}
