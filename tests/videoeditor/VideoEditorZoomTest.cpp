/*
 * Exercises zoom and cursor edits through the editor model and compares the model's state, the
 * project saved beside the recording and the undo history. Helpers open a ten-second recording,
 * put zooms in place as one undo step and wait for the preview, so a case starts from a settled
 * state. Single edits are saved at once, while a gesture holds back saving and its undo step until
 * it ends. Every undo or redo here follows a wait for the preview.
 */
#include "recording/capture/RecordingPointerStore.h"
#include "recording/edit/RecordingProjectStore.h"
#include "videoeditor/model/VideoEditorModel.h"

#include "VideoEditorFixtures.h"
#include "support/AwaitTask.h"
#include "support/PointerTrackFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace vesk;
using vesk::test::awaitTask;

namespace {

// Typed zoom times snap to multiples of this, and a zoom must last at least this long.
constexpr double zoomFrame = 1 / 30.0;
const QString zoomAddedSentence = QStringLiteral("Zoom added. Drag its focus point to choose what viewers see.");

// Ten seconds at 30 frames per second.
test::MediaFixture tenSeconds()
{
    test::MediaFixture fixture;
    fixture.frames = 300;
    return fixture;
}

RecordingZoomClip zoomClip(double start, double end)
{
    // Scale 2, a ramp of 0.35 s, not automatic, and one focus point in the centre at the zoom's
    // start. Each call makes new ids, so two clips with the same times still compare unequal.
    return RecordingZoomClip{QUuid::createUuid(), start, end, 2, 0.35, false, {RecordingZoomFocus{QUuid::createUuid(), start, 0.5, 0.5}}};
}

// Opens the recording with these zooms already in place (one undo step).
std::unique_ptr<VideoEditorModel> withZooms(const test::EditorFolder& folder, QList<RecordingZoomClip> clips)
{
    std::unique_ptr<VideoEditorModel> model = folder.load();
    if (!model->applyZooms(RecordingZoomTrack{true, std::move(clips)})) qFatal("the zooms were refused");
    // Lets the build caused by the zooms finish, so that later waits and checks concern only the
    // test's own edits.
    awaitTask(model->waitForPreview());
    return model;
}

void addZoomAt(VideoEditorModel& model, double time)
{
    // The playhead decides where the zoom goes, so the seek has to come before the add.
    model.seek(time);
    model.addZoom();
    awaitTask(model.waitForPreview());
}

} // namespace

TEST(VideoEditorZoom, AddedZoomSurroundsThePlayheadAndSwitchesZoomsOn)
{
    const test::EditorFolder folder(tenSeconds());
    const auto model = folder.load();
    // Switched off first, so that the enabled check below proves that adding a zoom switches them
    // on.
    model->setZoomsEnabled(false);
    awaitTask(model->waitForPreview());

    addZoomAt(*model, 0.1);
    ASSERT_EQ(model->zooms().clips.size(), 1);
    const RecordingZoomClip first = model->zooms().clips.front();
    EXPECT_TRUE(model->zooms().enabled);
    // The zoom reaches from one ramp before the playhead to 2 s after it, cut to the recording:
    // 0.1 - 0.35 is negative and becomes 0, while the end is 0.1 + 2 = 2.1.
    EXPECT_EQ(first.start, 0);
    EXPECT_DOUBLE_EQ(first.end, 2.1);
    EXPECT_EQ(first.scale, 2);
    EXPECT_EQ(first.ramp, 0.35);
    EXPECT_FALSE(first.automatic);
    ASSERT_EQ(first.focus.size(), 1);
    // The focus sits at the playhead, not at the zoom's start.
    EXPECT_EQ(first.focus.front().time, 0.1);
    EXPECT_EQ(QPointF(first.focus.front().x, first.focus.front().y), QPointF(0.5, 0.5)); // no cursor data
    EXPECT_EQ(model->message(), zoomAddedSentence);
    EXPECT_EQ(model->selectedZoomID(), first.id);
    EXPECT_EQ(model->selectedFocusID(), first.focus.front().id);
    EXPECT_EQ(model->zoomStartText(), QStringLiteral("00:00.000"));
    EXPECT_EQ(model->zoomEndText(), QStringLiteral("00:02.100"));
    const RecordingEditProject saved = RecordingProjectStore::load(folder.video);
    EXPECT_EQ(saved.version, 4);
    EXPECT_EQ(saved.zooms, model->zooms());

    addZoomAt(*model, 9);
    ASSERT_EQ(model->zooms().clips.size(), 2);
    // The same rule at the other end: 9 - 0.35 = 8.65, and 9 + 2 = 11 is cut to the recording's 10
    // s.
    EXPECT_DOUBLE_EQ(model->zooms().clips[1].start, 8.65);
    EXPECT_EQ(model->zooms().clips[1].end, 10);

    // Inside a zoom: that zoom is selected, the playhead stays and nothing is said.
    model->seek(1);
    model->addZoom();
    EXPECT_EQ(model->selectedZoomID(), first.id);
    EXPECT_EQ(model->zooms().clips.size(), 2);
    EXPECT_EQ(model->position(), 1);
    EXPECT_EQ(model->message(), zoomAddedSentence);
}

TEST(VideoEditorZoom, AddedZoomFillsTheGapBetweenZoomsOrAsksForALongerOne)
{
    const test::EditorFolder folder(tenSeconds());
    // Leaves a gap of three frames after 1 s, one of a second after 3 s and one of a single frame
    // after 5 s.
    const auto model = withZooms(folder, {zoomClip(0, 1), zoomClip(1 + 3 * zoomFrame, 3), zoomClip(4, 5), zoomClip(5 + zoomFrame, 6)});

    // Around 1.033 s the full zoom would run from about 0.683 to 3.033 s. Both neighbours cut it
    // down to the gap, 1 to 1.1 s, and it takes its place in time order at index 1.
    addZoomAt(*model, 1 + zoomFrame);
    ASSERT_EQ(model->zooms().clips.size(), 5);
    EXPECT_EQ(model->zooms().clips[1].start, 1);
    EXPECT_EQ(model->zooms().clips[1].end, 1 + 3 * zoomFrame);
    EXPECT_EQ(model->message(), zoomAddedSentence);

    // A zoom does not contain its own end, so 5 s belongs to the gap and not to the zoom from 4 to
    // 5. One frame is too short to fill.
    model->seek(5);
    model->addZoom();
    EXPECT_EQ(model->message(), QStringLiteral("Move the playhead to a longer gap between zooms."));
    // The sentence is guidance; the error state stays off.
    EXPECT_FALSE(model->hasError());
    EXPECT_EQ(model->zooms().clips.size(), 5);
}

TEST(VideoEditorZoom, FocusStartsOnTheRecordedCursorWhereItShows)
{
    const test::EditorFolder folder(tenSeconds());
    // The cursor file has to exist before the load, which is when the model finds out whether the
    // cursor can be edited.
    folder.writeSideFile(RecordingPointerStore::cursorPath(folder.video),
                         RecordingPointerStore::data(test::shortPointerTrack(), folder.video));
    const auto model = folder.load();
    ASSERT_TRUE(model->hasEditableCursor());

    addZoomAt(*model, 1.2);
    const RecordingZoomFocus shown = model->zooms().clips.front().focus.front();
    // At 1.2 s the recorded cursor is visible at (0.3, 0.4), and the new focus takes that place
    // instead of the centre.
    EXPECT_EQ(QPointF(shown.x, shown.y), QPointF(0.3, 0.4));
    addZoomAt(*model, 6); // the cursor was hidden from 2 s on
    const RecordingZoomFocus hidden = model->zooms().clips[1].focus.front();
    // With the cursor hidden there is no place to follow, so the focus falls back to the centre.
    EXPECT_EQ(QPointF(hidden.x, hidden.y), QPointF(0.5, 0.5));
}

TEST(VideoEditorZoom, SuggestionsReplaceEarlierOnesAndKeepTheUsersZooms)
{
    const test::EditorFolder folder(tenSeconds());
    folder.writeSideFile(RecordingPointerStore::cursorPath(folder.video),
                         RecordingPointerStore::data(test::shortPointerTrack(), folder.video));
    const auto model = folder.load();
    addZoomAt(*model, 9);
    const RecordingZoomClip manual = model->zooms().clips.front();

    // The second run must replace the suggestions of the first. The message counts what that run
    // added, so it would disagree with the number of automatic clips if old ones were left behind.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        model->generateZooms();
        awaitTask(model->waitForPreview());
        int automatic = 0;
        for (const RecordingZoomClip& clip : model->zooms().clips) automatic += clip.automatic ? 1 : 0;
        // Stops here when nothing was suggested, because the checks below dereference the selected
        // zoom.
        ASSERT_GE(automatic, 1);
        EXPECT_EQ(model->zooms().clips.size(), automatic + 1);
        EXPECT_TRUE(model->zooms().clips.contains(manual));
        EXPECT_TRUE(model->selectedZoom()->automatic);
        // The earliest suggestion is selected. It is also first in the list, since the manual zoom
        // only starts at 8.65 s.
        EXPECT_EQ(model->selectedZoom()->id, model->zooms().clips.front().id);
        EXPECT_EQ(model->message(),
                  QStringLiteral("Added %1 automatic zooms. Your manual adjustments are preserved.").arg(automatic));
    }
    // Changing a suggestion makes it the user's own.
    model->changeZoomScale(3);
    EXPECT_FALSE(model->selectedZoom()->automatic);

    // Without a cursor file there is nothing to base suggestions on, so no zoom and no undo step
    // appear.
    const test::EditorFolder plain(tenSeconds());
    const auto without = plain.load();
    without->generateZooms();
    EXPECT_TRUE(without->zooms().clips.isEmpty());
    EXPECT_FALSE(without->canUndo());
}

TEST(VideoEditorZoom, TypedTimesRetimeTheZoomOrAreRefused)
{
    const test::EditorFolder folder(tenSeconds());
    const auto model = withZooms(folder, {zoomClip(1, 2), zoomClip(3, 4)});
    // Typed times apply to the selected zoom.
    model->selectZoom(model->zooms().clips[0].id, false);
    const RecordingZoomTrack before = model->zooms();

    struct Case {
        const char* start;
        const char* end;
        QString message;
    };
    const QString unreadable = QStringLiteral("Enter zoom times within the original recording, at least one frame apart.");
    // 3.5 is a readable time but overlaps the zoom from 3 to 4, so the track's own sentence
    // appears. The other rows fail earlier: 11 is past the ten seconds, 1.01 is less than a frame
    // after 1, and "soon" is no time.
    const Case refused[] = {{"1", "3.5", RecordingZoomTrack::invalidSentence()},
                            {"1", "11", unreadable},
                            {"1", "1.01", unreadable},
                            {"soon", "2", unreadable}};
    for (const Case& c : refused) {
        SCOPED_TRACE(c.end);
        model->setZoomStartText(QString::fromLatin1(c.start));
        model->setZoomEndText(QString::fromLatin1(c.end));
        EXPECT_FALSE(model->commitZoomTiming());
        EXPECT_EQ(model->message(), c.message);
        EXPECT_TRUE(model->hasError());
        EXPECT_EQ(model->zooms(), before);
        // A refusal leaves the typed text in the field, so the user can correct it.
        EXPECT_EQ(model->zoomEndText(), QString::fromLatin1(c.end));
    }

    model->setZoomStartText(QStringLiteral("1.5"));
    model->setZoomEndText(QStringLiteral("2.51"));
    ASSERT_TRUE(model->commitZoomTiming());
    const RecordingZoomClip retimed = model->zooms().clips[0];
    EXPECT_EQ(retimed.start, 1.5);
    // 2.51 s is 75.3 frames and snaps to frame 75, which is 2.5 s; 1.5 s is exactly frame 45 and
    // stays.
    EXPECT_EQ(retimed.end, 2.5);
    // The focus was at 1 s, before the new start, so it is moved to 1.5 to stay inside the zoom.
    EXPECT_EQ(retimed.focus.front().time, 1.5);
    EXPECT_EQ(model->selectedFocusID(), retimed.focus.front().id);
    // An accepted time is written back to the field as it was snapped, replacing the typed 2.51.
    EXPECT_EQ(model->zoomEndText(), QStringLiteral("00:02.500"));
    EXPECT_FALSE(model->hasError());
    EXPECT_EQ(RecordingProjectStore::load(folder.video).zooms, model->zooms());
}

TEST(VideoEditorZoom, FieldsLeftAsShownKeepTheirTimesExactly)
{
    // Suggested zooms start and end between frames; their fields show milliseconds.
    const test::EditorFolder folder(tenSeconds());
    // At 30 frames per second these are frames 30.483 and 60.129. The start field shows 1.016, so
    // reading it back would lose 0.0001 s, and snapping would move both ends.
    RecordingZoomClip suggested = zoomClip(1.0161, 2.0043);
    suggested.automatic = true;
    const auto model = withZooms(folder, {suggested});
    model->selectZoom(suggested.id, false);
    const std::optional<QByteArray> saved = RecordingProjectStore::rawData(folder.video);

    // Closing the zoom panel commits the fields as they stand: nothing moves, the zoom stays automatic.
    EXPECT_TRUE(model->commitZoomTiming());
    EXPECT_EQ(model->zooms().clips.front(), suggested);
    // Compares the raw bytes, so even a rewrite with slightly different numbers would show.
    EXPECT_EQ(RecordingProjectStore::rawData(folder.video), saved);

    // An end typed less than a frame after the start left as shown is refused.
    model->setZoomEndText(QStringLiteral("00:01.020"));
    // 1.020 - 1.0161 is about 0.004 s. Even snapped to frame 31, at 1.033 s, the end would be only
    // about 0.017 s after the exact start, still less than a frame.
    EXPECT_FALSE(model->commitZoomTiming());
    EXPECT_EQ(model->zooms().clips.front(), suggested);

    // Only the typed end moves (onto a frame); the start keeps its exact time.
    model->setZoomEndText(QStringLiteral("00:03.010"));
    ASSERT_TRUE(model->commitZoomTiming());
    const RecordingZoomClip retimed = model->zooms().clips.front();
    EXPECT_EQ(retimed.start, suggested.start);
    // 3.010 s is 90.3 frames and snaps to frame 90, which is 3 s.
    EXPECT_EQ(retimed.end, 3);
    // A real change of timing makes the zoom the user's own; the unchanged commit above did not.
    EXPECT_FALSE(retimed.automatic);
}

TEST(VideoEditorZoom, FocusPointsAreAddedOnFramesSelectedAndKeptAtLeastOne)
{
    const test::EditorFolder folder(tenSeconds());
    const auto model = withZooms(folder, {zoomClip(1, 3)});
    const QUuid zoom = model->zooms().clips.front().id;
    model->selectZoom(zoom, true);
    EXPECT_DOUBLE_EQ(model->position(), 1.35); // fully eased in
    model->changeZoomFocus(1.4, -0.2);
    const QUuid first = model->selectedFocus()->id;
    // Coordinates are fractions of the picture and are clamped to 0 to 1, so 1.4 becomes 1 and
    // -0.2 becomes 0.
    EXPECT_EQ(QPointF(model->selectedFocus()->x, model->selectedFocus()->y), QPointF(1, 0));

    model->removeZoomFocus(); // the last point stays
    EXPECT_EQ(model->selectedZoom()->focus.size(), 1);

    model->seek(2.01);
    ASSERT_TRUE(model->canAddFocusPoint());
    model->addZoomFocus();
    ASSERT_EQ(model->selectedZoom()->focus.size(), 2);
    const RecordingZoomFocus added = *model->selectedFocus();
    EXPECT_NE(added.id, first);
    // 2.01 s is 60.3 frames, so the point goes onto frame 60, at 2 s.
    EXPECT_DOUBLE_EQ(added.time, 2);
    EXPECT_EQ(QPointF(added.x, added.y), QPointF(1, 0)); // where the view already was

    model->seek(2);
    model->selectZoomFocus(first);
    // Selecting the first point moved the playhead to its time, 1 s, so it has to be brought back
    // before the add.
    model->seek(2);
    model->addZoomFocus(); // the point at this frame already exists: it is selected
    EXPECT_EQ(model->selectedFocusID(), added.id);
    EXPECT_EQ(model->selectedZoom()->focus.size(), 2);

    model->selectZoomFocus(first);
    EXPECT_EQ(model->position(), 1);
    model->removeZoomFocus();
    ASSERT_EQ(model->selectedZoom()->focus.size(), 1);
    // Once the selected point is gone, the selection passes to the one that remains.
    EXPECT_EQ(model->selectedFocusID(), added.id);
    model->seek(5);
    // 5 s is outside the zoom from 1 to 3, where a focus point would have no effect.
    EXPECT_FALSE(model->canAddFocusPoint());
}

TEST(VideoEditorZoom, RemovingAllZoomsIsOneStepThatUndoBringsBack)
{
    const test::EditorFolder folder(tenSeconds());
    const auto model = withZooms(folder, {zoomClip(1, 2), zoomClip(3, 4)});
    model->selectZoom(model->zooms().clips[0].id, false);
    // Switched off so that undo has to bring back the enabled flag along with the clips.
    model->setZoomsEnabled(false);
    awaitTask(model->waitForPreview());
    const RecordingZoomTrack before = model->zooms();

    model->removeAllZooms();
    // Clearing also resets the flag to enabled, although it was off before.
    EXPECT_EQ(model->zooms(), (RecordingZoomTrack{true, {}}));
    EXPECT_FALSE(model->selectedZoomID());
    EXPECT_FALSE(model->selectedFocusID());
    EXPECT_EQ(model->message(), QStringLiteral("All zooms removed. Undo restores them."));
    // An emptied track is saved as no zooms at all, not as an empty list.
    EXPECT_FALSE(RecordingProjectStore::load(folder.video).zooms);
    awaitTask(model->waitForPreview());
    model->undoEdit();
    EXPECT_EQ(model->zooms(), before);
    // Undo restores the selection together with the track.
    EXPECT_EQ(model->selectedZoomID(), before.clips[0].id);

    awaitTask(model->waitForPreview());
    model->selectZoom(before.clips[1].id, false);
    model->removeZoom();
    EXPECT_EQ(model->zooms().clips, QList<RecordingZoomClip>{before.clips[0]});
    // Removing a single zoom leaves the flag alone, unlike removing all of them.
    EXPECT_FALSE(model->zooms().enabled);
    EXPECT_EQ(model->message(), QStringLiteral("Zoom removed. Undo restores it."));
}

TEST(VideoEditorZoom, ASliderDragIsOneUndoStepSavedWhenItEnds)
{
    const test::EditorFolder folder(tenSeconds());
    const auto model = withZooms(folder, {zoomClip(1, 3)});
    model->selectZoom(model->zooms().clips.front().id, false);
    // Raw bytes of the saved project, to show that the drag writes nothing before it ends.
    const QByteArray savedBefore = *RecordingProjectStore::rawData(folder.video);

    model->beginZoomGesture();
    for (const double scale : {2.5, 3.0, 3.5}) model->changeZoomScale(scale);
    model->beginZoomGesture(); // a second begin keeps the first origin
    model->changeZoomScale(4);
    EXPECT_EQ(*RecordingProjectStore::rawData(folder.video), savedBefore); // nothing saved during the drag
    model->endZoomGesture();
    EXPECT_EQ(RecordingProjectStore::load(folder.video).zooms->clips.front().scale, 4);
    awaitTask(model->waitForPreview());
    model->undoEdit();
    // One undo goes from 4 straight back to 2, skipping 2.5, 3 and 3.5. Had the second begin moved
    // the origin, this would give 3.5.
    EXPECT_EQ(model->selectedZoom()->scale, 2);
    awaitTask(model->waitForPreview());
    model->undoEdit(); // before the zooms were applied
    EXPECT_TRUE(model->zooms().clips.isEmpty());
    EXPECT_FALSE(model->canUndo());

    awaitTask(model->waitForPreview());
    // Brings the zooms back but not the scale change, so one step is left to redo. The check after
    // the next drag relies on that.
    model->redoEdit();
    awaitTask(model->waitForPreview());
    model->selectZoom(model->zooms().clips.front().id, false);
    model->beginZoomGesture();
    model->changeZoomRamp(0.8);
    // Back to the ramp the zoom had when the drag began, so the gesture as a whole changes
    // nothing.
    model->changeZoomRamp(0.35);
    model->changeZoomRamp(1.5); // out of range: refused, the drag goes on
    EXPECT_EQ(model->message(), RecordingZoomTrack::invalidSentence());
    model->endZoomGesture();
    // A new undo step would have cleared the step left to redo.
    EXPECT_TRUE(model->canRedo()); // no new step
    EXPECT_FALSE(model->hasUnsavedEdits());
    awaitTask(model->waitForPreview());
    model->undoEdit();
    EXPECT_FALSE(model->canUndo()); // the drag that came back left no step
    EXPECT_FALSE(model->hasUnsavedEdits());
}

TEST(VideoEditorZoom, ZoomInARemovedPartIsSelectedWithoutMovingThePlayhead)
{
    const test::EditorFolder folder(tenSeconds());
    const auto model = withZooms(folder, {zoomClip(1, 2), zoomClip(6, 7)});
    model->setStartText(QStringLiteral("0.5"));
    model->setEndText(QStringLiteral("2.5"));
    // Cuts 0.5 to 2.5 s out of the recording, and the first zoom with it. The zoom stays in the
    // track, so the indexes below do not shift.
    model->cutSelection();
    awaitTask(model->waitForPreview());
    model->seek(4);

    model->selectZoom(model->zooms().clips[0].id, true);
    EXPECT_EQ(model->selectedZoomID(), model->zooms().clips[0].id);
    // The first zoom has no place on the edited timeline, so it is selected but there is nowhere
    // to seek to.
    EXPECT_EQ(model->position(), 4);
    model->selectZoom(model->zooms().clips[1].id, true);
    // Zooms keep times of the original recording. The second starts at 6, which is 4 after the two
    // seconds cut before it, and the ramp of 0.35 brings the playhead to 4.35.
    EXPECT_DOUBLE_EQ(model->position(), 6 - 2 + 0.35);
}

TEST(VideoEditorPointer, SizesOutsideTheRangeAndTheSameOptionsChangeNothing)
{
    const test::EditorFolder folder(tenSeconds());
    folder.writeSideFile(RecordingPointerStore::cursorPath(folder.video),
                         RecordingPointerStore::data(test::shortPointerTrack(), folder.video));
    const auto model = folder.load();
    RecordingPointerOptions options = model->pointerOptions();

    // Values just outside each bound, then infinity and NaN. NaN needs care because it is neither
    // below the minimum nor above the maximum.
    for (const double size : {0.74, 3.01, std::numeric_limits<double>::infinity(), std::nan("")}) {
        options.size = size;
        model->changePointer(options);
    }
    model->changePointer(model->pointerOptions());
    EXPECT_FALSE(model->canUndo());
    // A refused or unchanged setting must not start a preview build either.
    EXPECT_FALSE(model->preparingCanvas());
    EXPECT_EQ(model->pointerOptions(), test::shortPointerTrack().defaultOptions);

    // Both bounds belong to the allowed range.
    for (const double size : {0.75, 3.0}) {
        options.size = size;
        model->changePointer(options);
        EXPECT_EQ(model->pointerOptions().size, size);
    }
    options.visible = false;
    model->changePointer(options);
    EXPECT_EQ(RecordingProjectStore::load(folder.video).pointer, options);
    EXPECT_TRUE(model->pointerPlan()); // a hidden cursor still has its plan
}

TEST(VideoEditorPointer, ASizeDragIsOneUndoStep)
{
    const test::EditorFolder folder(tenSeconds());
    folder.writeSideFile(RecordingPointerStore::cursorPath(folder.video),
                         RecordingPointerStore::data(test::shortPointerTrack(), folder.video));
    const auto model = folder.load();
    RecordingPointerOptions options = model->pointerOptions();
    options.size = 1;
    // Puts a known size of 1 in the model and in the saved project, as the origin of the drag
    // below.
    model->changePointer(options);
    awaitTask(model->waitForPreview());

    model->beginPointerGesture();
    for (const double size : {1.25, 1.5, 2.0}) {
        options.size = size;
        model->changePointer(options);
    }
    // The file still holds the size from before the drag; ending the gesture writes the last one,
    // 2.
    EXPECT_EQ(RecordingProjectStore::load(folder.video).pointer->size, 1);
    model->endPointerGesture();
    EXPECT_EQ(RecordingProjectStore::load(folder.video).pointer->size, 2);
    awaitTask(model->waitForPreview());
    model->undoEdit();
    EXPECT_EQ(model->pointerOptions().size, 1);

    // A drag back to where it began leaves no step, but still saves.
    awaitTask(model->waitForPreview());
    // The undo above left a step to redo, which a new undo step would discard. Comparing before
    // and after therefore shows whether the drag added one.
    const bool couldRedo = model->canRedo();
    model->beginPointerGesture();
    options.size = 2.5;
    model->changePointer(options);
    options.size = 1;
    model->changePointer(options);
    model->endPointerGesture();
    EXPECT_EQ(model->canRedo(), couldRedo);
    // The sizes went from 1 to 2.5 and back to 1. With no difference there is no step, yet nothing
    // may be left marked as unsaved.
    EXPECT_FALSE(model->hasUnsavedEdits());
}

TEST(VideoEditorPointer, WithoutCursorDataNothingChanges)
{
    // A folder with no cursor file beside its recording.
    const test::EditorFolder folder;
    const auto model = folder.load();
    EXPECT_FALSE(model->hasEditableCursor());
    RecordingPointerOptions options = model->pointerOptions();
    options.size = 2;
    model->changePointer(options);
    // The requested size of 2 is in range, so the refusal comes from the missing cursor data
    // alone.
    EXPECT_NE(model->pointerOptions(), options);
    EXPECT_FALSE(model->pointerPlan());
    EXPECT_FALSE(model->canUndo());
}
