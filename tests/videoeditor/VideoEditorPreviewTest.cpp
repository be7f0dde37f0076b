/*
 * Checks how the editor model drives its preview player: seeks are clamped to the selection,
 * playback waits for the seek it asked for, and canvas or clip edits are gathered into a
 * background build. All cases but the last read the effects from the fixture's player, which logs
 * seeks, plays and replacements; the last one runs a MediaPreviewPlayer. Builds finish
 * asynchronously, so a case that needs a finished build awaits waitForPreview first.
 */
#include "platform/media/ManualClock.h"
#include "recording/edit/RecordingCanvasGeometry.h"
#include "recording/edit/RecordingProjectStore.h"
#include "videoeditor/model/MediaPreviewPlayer.h"
#include "videoeditor/model/VideoEditorModel.h"

#include "VideoEditorFixtures.h"
#include "support/AwaitTask.h"
#include "support/Eventually.h"

#include <QElapsedTimer>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>

using namespace vesk;
using vesk::test::awaitTask;

namespace {

constexpr double frame = 1 / 30.0;

// A loaded four-second recording with 1 s to 2 s selected.
std::unique_ptr<VideoEditorModel> selectedSecond(const test::EditorFolder& folder)
{
    std::unique_ptr<VideoEditorModel> model = folder.load();
    model->setStartText(QStringLiteral("1"));
    model->setEndText(QStringLiteral("2"));
    // Aborts instead of asserting, because gtest's ASSERT macros only work in functions that
    // return void.
    if (!model->commitFields()) qFatal("the selection was refused");
    return model;
}

RecordingCanvasOptions framed(RecordingCanvasFormat format)
{
    RecordingCanvasOptions options;
    options.enabled = true;
    options.format = format;
    return options;
}

} // namespace

TEST(VideoEditorPreview, SeekStaysInsideTheSelection)
{
    const test::EditorFolder folder(test::fourSeconds());
    const auto model = selectedSecond(folder);
    // The player is given the selection's end as its stopping point, 2 s here rather than the
    // recording's 4 s.
    EXPECT_EQ(folder.player->forwardEnd, 2.0);
    // A frame that starts at the end lies outside the selection, so the highest reachable position
    // is 2 - 1/30, about 1.967 s. Both 10 and 2 land there and 0 is raised to 1. NaN compares
    // false with every bound, yet must still give a real position: the last frame.
    const struct {
        double to;
        double position;
    } cases[] = {{10, 2 - frame}, {0, 1}, {1.5, 1.5}, {2, 2 - frame}, {std::nan(""), 2 - frame}};
    for (const auto& c : cases) {
        model->seek(c.to);
        EXPECT_DOUBLE_EQ(model->position(), c.position) << c.to;
        EXPECT_DOUBLE_EQ(folder.player->seeks.back(), c.position) << c.to;
        EXPECT_FALSE(model->playing());
    }
}

TEST(VideoEditorPreview, PlayStartsInsideTheSelectionOnlyForTheNewestPress)
{
    const test::EditorFolder folder(test::fourSeconds());
    const auto model = selectedSecond(folder);
    const auto& player = folder.player;

    model->seek(1.5);
    model->togglePlayback();
    EXPECT_TRUE(model->playing());
    EXPECT_EQ(player->seeks.back(), 1.5);
    EXPECT_EQ(player->plays, 0); // once the picture is there
    // Completing the seek is what releases playback, so the play count moves from 0 to 1 here and
    // not at the press.
    player->finishSeeks();
    EXPECT_EQ(player->plays, 1);
    EXPECT_TRUE(model->playing());

    model->togglePlayback();
    EXPECT_FALSE(model->playing());
    EXPECT_EQ(player->rate, 0);

    // From the last frame, or with the seek superseded, playback starts at the selection's start.
    model->seek(2);
    model->togglePlayback();
    // The seek to 2 was clamped to the last frame, where nothing is left to play, so the press
    // goes back to 1.
    EXPECT_EQ(player->seeks.back(), 1);
    // Passing false reports the seek as interrupted: the model drops its playing state and the
    // play count stays at 1.
    player->finishSeeks(false);
    EXPECT_FALSE(model->playing());
    EXPECT_EQ(player->plays, 1);

    // A second press before the first one's seek completes pauses; the late completion starts nothing.
    model->togglePlayback();
    model->togglePlayback();
    player->finishSeeks();
    EXPECT_FALSE(model->playing());
    EXPECT_EQ(player->plays, 1);

    // Refused typed bounds keep it from playing.
    const size_t seeks = player->seeks.size();
    // 9 s lies past the four-second recording, so the press cannot commit the bounds. The seek
    // count taken above shows that the refusal comes before the player is touched.
    model->setEndText(QStringLiteral("9"));
    model->togglePlayback();
    EXPECT_EQ(model->message(), QStringLiteral("Enter a start and end within the recording, at least one frame apart."));
    EXPECT_FALSE(model->playing());
    EXPECT_EQ(player->seeks.size(), seeks);
}

TEST(VideoEditorPreview, PlayheadFollowsPlaybackWithinTheSelection)
{
    const test::EditorFolder folder(test::fourSeconds());
    const auto model = selectedSecond(folder);
    const auto& player = folder.player;
    ASSERT_EQ(player->observers.size(), 1);
    model->togglePlayback();
    player->finishSeeks();

    player->tick(1.4);
    EXPECT_EQ(model->position(), 1.4);
    EXPECT_TRUE(model->playing());
    // Playing before the selection (the player view's own scrubber can put it there) jumps to its start.
    player->tick(0.9);
    EXPECT_EQ(player->seeks.back(), 1);
    // 0.9 s was three frames before the start, but this is only 0.01 s before it, under a third of
    // a frame. Jumping for so little would add a fifth seek.
    player->tick(0.99);
    // Two commits of the selection, the play, and the one jump: 0.99 s is close enough.
    EXPECT_EQ(player->seeks.size(), 4u);

    // Reaching the end must clear the playing state without a press.
    player->playToEnd();
    EXPECT_FALSE(model->playing());
}

TEST(VideoEditorPreview, CanvasChangesWithinTheWaitBuildOnce)
{
    const test::EditorFolder folder(test::fourSeconds());
    const auto model = folder.load();
    const auto& player = folder.player;
    EXPECT_EQ(player->replaced, 0); // nothing to draw: the plain recording plays
    // Attached after the load, so thumbnails made while opening are not counted.
    QSignalSpy thumbnails(model.get(), &VideoEditorModel::thumbnailsChanged);

    model->changeCanvas(framed(RecordingCanvasFormat::wide));
    model->changeCanvas(framed(RecordingCanvasFormat::square));
    RecordingCanvasOptions last = framed(RecordingCanvasFormat::portrait);
    last.padding = 0.1;
    model->changeCanvas(last);
    // A padding of 0.5 is refused, so the options before it stay in force and are the ones built,
    // shown and saved.
    RecordingCanvasOptions outOfRange = last;
    outOfRange.padding = 0.5;
    model->changeCanvas(outOfRange);
    EXPECT_TRUE(model->preparingCanvas());
    awaitTask(model->waitForPreview());
    EXPECT_FALSE(model->preparingCanvas());
    // Three accepted changes led to one replacement, which carries only the last of them.
    EXPECT_EQ(player->replaced, 1);
    EXPECT_EQ(model->canvas(), last);
    ASSERT_TRUE(player->canvas);
    EXPECT_EQ(player->canvas->instruction()->options(), last);
    EXPECT_EQ(RecordingProjectStore::load(folder.video).options, last);
    EXPECT_EQ(thumbnails.count(), 0); // the clips did not change

    // A new clip list makes a new strip of the kept clips.
    model->seek(2);
    // Splitting at 2 s gives the clips 0 to 2 and 2 to 4; removing the second leaves a two-second
    // edit.
    model->split();
    model->selectSegment(model->edits()->segments[1].id);
    model->removeSelectedSegment();
    awaitTask(model->waitForPreview());
    // The split and the removal again share one build, so the count goes from 1 to 2.
    EXPECT_EQ(player->replaced, 2);
    ASSERT_EQ(model->thumbnails().size(), size_t(VideoEditorModel::thumbnailCount));
    // The last of 12 over the two kept seconds lies at 1.917 s: frame 57.
    EXPECT_EQ(test::MediaFixture::indexOf(model->thumbnails().back().image), 57);
    // Samples sit in the middle of twelve equal parts: 11.5 / 12 * 2 s = 1.917 s. The time kept is
    // that of the frame shown there, 57 / 30 = 1.9 s, not the sampling time.
    EXPECT_NEAR(model->thumbnails().back().time, 57 * frame, 1e-6);
    // After a replacement the player is sent back to the playhead, so the picture and the model
    // agree.
    EXPECT_EQ(player->seeks.back(), model->position());

    // Framing off, no cursor, no zooms: the joined clips play without drawing.
    model->changeCanvas(RecordingCanvasOptions{});
    awaitTask(model->waitForPreview());
    EXPECT_FALSE(player->canvas);
    ASSERT_TRUE(player->playable);
    // One clip was removed, so the player needs the joined clips even though no canvas is drawn.
    EXPECT_FALSE(player->playable->isWholeAsset());
    EXPECT_EQ(player->forwardEnd, 2.0);
}

TEST(VideoEditorPreview, PreviewThatCannotBeBuiltIsReported)
{
    const struct {
        const char* name;
        bool remove;
        QString sentence;
    } cases[] = {
        {"touched", false, QStringLiteral("This recording changed while it was open. Close and reopen it before editing again.")},
        {"removed", true, QStringLiteral("Couldn’t preview this recording. Retry the preview before exporting.")},
    };
    for (const auto& c : cases) {
        const test::EditorFolder folder(test::fourSeconds());
        const auto model = folder.load();
        if (c.remove) QFile::remove(folder.video);
        else folder.touchVideo();
        // Asks for a build without any edit, so the failure can only come from the state of the
        // file.
        model->retryPreview();
        EXPECT_TRUE(model->preparingCanvas()) << c.name;
        awaitTask(model->waitForPreview());
        EXPECT_FALSE(model->preparingCanvas()) << c.name;
        EXPECT_TRUE(model->canvasPreviewFailed()) << c.name;
        EXPECT_EQ(model->canvasMessage(), c.sentence) << c.name;
        EXPECT_EQ(folder.player->replaced, 0) << c.name;
        // Only the touched file counts as changed; a missing one is reported as a failed preview
        // that can be retried.
        EXPECT_EQ(model->sourceHasChanged(), !c.remove) << c.name;
    }
}

TEST(VideoEditorPreview, BuildOutlivedByItsModelChangesNothing)
{
    const test::EditorFolder folder(test::fourSeconds());
    auto model = folder.load();
    model->changeCanvas(framed(RecordingCanvasFormat::square));
    // Destroys the model while its build is still pending. The folder keeps the player reachable,
    // so its count can be read afterwards.
    model.reset();
    // Events run for 300 ms so that a build still queued would have time to reach the player.
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(folder.player->replaced, 0);
}

TEST(VideoEditorPreview, PlatformPlayerShowsTheFramedPreview)
{
    const test::EditorFolder folder(test::fourSeconds());
    auto player = std::make_unique<MediaPreviewPlayer>(std::make_shared<media::ManualClock>());
    // Taken before the player is moved into the model, and used only while the model is alive.
    media::Player* shown = player->mediaPlayer();
    VideoEditorModel model(folder.video, std::move(player));
    awaitTask(model.prepare());
    // Frames arrive asynchronously, so the test polls instead of reading once.
    ASSERT_TRUE(test::eventually([&] { return !shown->currentFrame().isNull(); }));
    EXPECT_EQ(shown->currentFrame().size(), QSize(160, 96));

    model.changeCanvas(framed(RecordingCanvasFormat::square));
    awaitTask(model.waitForPreview());
    EXPECT_FALSE(model.canvasPreviewFailed());
    // The expected size comes from the same geometry class for the 160 by 96 source, so the test
    // fixes the square shape without repeating the padding arithmetic.
    const QSize canvas = RecordingCanvasGeometry(QSizeF(160, 96), model.canvas()).size().toSize();
    EXPECT_EQ(canvas.width(), canvas.height());
    EXPECT_TRUE(test::eventually([&] { return shown->currentFrame().size() == canvas; }))
        << shown->currentFrame().width() << "x" << shown->currentFrame().height();
    model.seek(3);
    EXPECT_TRUE(test::eventually([&] { return std::abs(shown->currentTime().seconds() - 3) < 1e-9; }));
}
