/*
 * Runs the built vesk-videoedit program as a child process on recordings written for the test, and
 * judges it by its printed lines, its exit code and the files it leaves. Each test makes a
 * temporary folder with a video and hands the program one command with its arguments. The run
 * command takes a series of operations and carries them out in order on one opened recording.
 * Edits it saves stay beside the video, so a later run on the same file starts from them and the
 * order of runs within a test matters.
 */
#include "recording/capture/RecordingPointerStore.h"
#include "recording/edit/RecordingProjectStore.h"

#include "support/BuiltProgram.h"
#include "support/ChildProcess.h"
#include "support/MediaFixture.h"
#include "support/PointerTrackFixture.h"
#include "support/SmallDisk.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vesk;

namespace {

// Returns standard output when the program ends within two minutes with the expected exit code.
// Otherwise the text starts with "<failed>" and carries both output streams, so an exact or
// starts-with comparison fails and shows why. Messages that tests look for after an expected
// failure must therefore be on standard output.
QString videoEdit(const QStringList& arguments, int expectedExit = 0)
{
    QProcess process;
    vesk::test::startWithTest(process, test::builtProgram(QStringLiteral("vesk-videoedit")), arguments);
    if (!process.waitForFinished(120000) || process.exitCode() != expectedExit)
        return QStringLiteral("<failed>\n") + QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

TEST(VideoEditTool, DrivesTimesAndTheModelOnRealFiles)
{
    EXPECT_EQ(videoEdit({QStringLiteral("timecode"), QStringLiteral("61.5")}), QStringLiteral("text=01:01.500\n"));
    // The space inside the time makes it invalid. A refused time is an answer, not a failure, so
    // the exit code is still 0.
    EXPECT_EQ(videoEdit({QStringLiteral("parse"), QStringLiteral("1 :30")}), QStringLiteral("seconds=refused\n"));
    // The start is moved to a whole frame: 1.01 seconds at 30 frames per second is 30.3 frames,
    // which becomes frame 30, at 1 second.
    EXPECT_EQ(videoEdit({QStringLiteral("range"), QStringLiteral("10"), QStringLiteral("0"), QStringLiteral("1.01"),
                         QStringLiteral("2")}),
              QStringLiteral("accepted=true\nframeRate=30\nstart=1\nend=2\n"));

    QTemporaryDir folder;
    test::MediaFixture fixture;
    // Sixty frames at 30 per second make the two seconds expected below.
    fixture.frames = 60;
    const QString video = fixture.write(folder.filePath(QStringLiteral("clip.mp4")));
    const QString opened = videoEdit({QStringLiteral("open"), video});
    for (const char* line : {"loaded=true\n", "hasError=false\n", "duration=2\n", "frameRate=30\n", "end=00:02.000\n",
                             "dimensions=160x96\n", "clip=0:2\n", "thumbnails=12\n"})
        EXPECT_TRUE(opened.contains(QString::fromLatin1(line))) << line << "\n" << opened.toStdString();
    // Two frames split the two seconds into halves of one second, and each picture is taken from
    // the middle of its half: 0.5 and 1.5.
    EXPECT_EQ(videoEdit({QStringLiteral("frames"), video, QStringLiteral("2")}),
              QStringLiteral("duration=2\nframe=0 time=0.5 size=160x96\nframe=1 time=1.5 size=160x96\n"));
    EXPECT_TRUE(videoEdit({QStringLiteral("frames"), folder.filePath(QStringLiteral("missing.mp4"))}, 1).startsWith(QStringLiteral("Could not open")));

    // A video larger than any Vesk records is refused before a picture of it is decoded, and nothing is written.
    test::MediaFixture large;
    // A single frame is enough, because the size alone must lead to the refusal.
    large.size = QSize(8200, 4400);
    large.frames = 1;
    const QString oversized = large.write(folder.filePath(QStringLiteral("large.mp4")));
    const QString out = folder.filePath(QStringLiteral("out.mp4"));
    EXPECT_TRUE(videoEdit({QStringLiteral("run"), oversized, QStringLiteral("export-mp4"), out}, 1)
                    .startsWith(QStringLiteral("This video is too large to open: 8200 × 4400 pixels.")));
    EXPECT_FALSE(QFile::exists(out));
}

TEST(VideoEditTool, RunsEditingOperationsOnARecording)
{
    QTemporaryDir folder;
    test::MediaFixture fixture;
    fixture.frames = 120;
    const QString video = fixture.write(folder.filePath(QStringLiteral("clip.mp4")));
    // The operations are split at spaces, one argument per word, so no value in them may contain a
    // space itself.
    auto run = [&](const QString& operations) {
        return videoEdit(QStringList{QStringLiteral("run"), video} + operations.split(QLatin1Char(' ')));
    };
    // The split at 2.5 and the removal of the second clip leave 0 to 2.5 of the four seconds. Undo
    // brings the clip back and redo removes it again, so nothing is left to redo. The last fields
    // are 0.01 seconds apart, less than one frame of about 0.033, so they are refused and the
    // range stays as it was.
    const QString edited = run(QStringLiteral("seek 2.5 split select 2 remove wait undo wait redo fields 1 1.01"));
    for (const char* line : {"> split: Split at the playhead. Select a clip below to remove it.\n",
                             "> remove: Clip removed. Undo restores it.\n", "> undo: Recording edit restored.\n",
                             "> fields: Enter a start and end within the recording, at least one frame apart.\n",
                             "hasError=true\n", "range=00:00.000-00:02.500\n", "clip=0:2.5\n", "canRedo=false\n",
                             "project=version 2, 1 clips\n"})
        EXPECT_TRUE(edited.contains(QString::fromUtf8(line))) << line << "\n" << edited.toStdString();

    // A second process, which starts from the clip saved by the first. Once the source is touched,
    // the new start of 1 holds in the session but cannot be saved, hence a range from 1 together
    // with unsaved edits.
    const QString touched = run(QStringLiteral("touch-source start 1 restore canvas enabled=on"));
    for (const char* line : {"canvasMessage=Couldn’t save the recording edits. This recording changed while it was open. "
                             "Reopen it before applying these edits.\n",
                             "range=00:01.000-00:02.500\n", "clip=0:2.5\n", "projectReadFailed=true\n",
                             "sourceHasChanged=true\n", "hasUnsavedEdits=true\n"})
        EXPECT_TRUE(touched.contains(QString::fromUtf8(line))) << line << "\n" << touched.toStdString();
}

TEST(VideoEditTool, ShowsExactFramesWhenSeekingAndPlaying)
{
    QTemporaryDir folder;
    test::MediaFixture fixture;
    fixture.frames = 150;
    const QString video = fixture.write(folder.filePath(QStringLiteral("clip.mp4")));
    // 1.51 seconds is 45.3 frames, so frame 45 is the one on screen, while the reported time stays
    // as asked. Seeking to 9 in the five-second video stops at 5 and shows the last frame, 149.
    EXPECT_EQ(videoEdit({QStringLiteral("seekframe"), video, QStringLiteral("1.51")}), QStringLiteral("frame=45\ntime=1.51\n"));
    EXPECT_EQ(videoEdit({QStringLiteral("seekframe"), video, QStringLiteral("0")}), QStringLiteral("frame=0\ntime=0\n"));
    EXPECT_EQ(videoEdit({QStringLiteral("seekframe"), video, QStringLiteral("9")}), QStringLiteral("frame=149\ntime=5\n"));

    // The expected lines for a stretch of frames, with both first and last included.
    auto frames = [](int first, int last) {
        QString lines;
        for (int i = first; i <= last; ++i) lines += QStringLiteral("frame=%1\n").arg(i);
        return lines;
    };
    // The end is exclusive: from 1 to 2 seconds gives frames 30 to 59, and frame 60 is not shown.
    // The end is reported once.
    EXPECT_EQ(videoEdit({QStringLiteral("play"), video, QStringLiteral("--from"), QStringLiteral("1"), QStringLiteral("--to"),
                         QStringLiteral("2"), QStringLiteral("--manual-clock")}),
              frames(30, 59) + QStringLiteral("ends=1\ntime=2\n"));
    // With clips, the times count along the edited recording. Its first second is source frames 0
    // to 29 and its second one is frames 90 to 119, so playback ends at 2 although the last source
    // frame lies just before 4.
    EXPECT_EQ(videoEdit({QStringLiteral("play"), video, QStringLiteral("--from"), QStringLiteral("0"), QStringLiteral("--to"),
                         QStringLiteral("2"), QStringLiteral("--clips"), QStringLiteral("0-1,3-4"), QStringLiteral("--manual-clock")}),
              frames(0, 29) + frames(90, 119) + QStringLiteral("ends=1\ntime=2\n"));
}

TEST(VideoEditTool, EditsZoomsAndTheCursorThenSaves)
{
    QTemporaryDir folder;
    test::MediaFixture fixture;
    fixture.frames = 300;
    const QString video = fixture.write(folder.filePath(QStringLiteral("clip.mp4")));
    // The pointer file must be written and closed before the program starts, so that the child
    // process finds its whole content on disk.
    QFile cursor(RecordingPointerStore::cursorPath(video));
    ASSERT_TRUE(cursor.open(QIODevice::WriteOnly));
    cursor.write(RecordingPointerStore::data(test::shortPointerTrack(), video));
    cursor.close();
    auto run = [&](const QString& operations) {
        return videoEdit(QStringList{QStringLiteral("run"), video} + operations.split(QLatin1Char(' ')));
    };

    // Typed zoom times that were refused keep closing from saving until they are corrected.
    const QString edited = run(QStringLiteral("seek 0.1 addzoom seek 9 addzoom select-zoom 2 zoom-scale 3 zoom-times 1 9 "
                                              "pointer size=2,style=arrow save-for-close zoom-times 8.5 9 fields 0 5 "
                                              "save-for-close"));
    for (const char* line : {"> addzoom: Zoom added. Drag its focus point to choose what viewers see.\n",
                             "> zoom-times: Choose non-overlapping zooms within the original recording, with valid focus "
                             "points and zoom amounts.\n",
                             "saved=false\n", "saved=true\n", "zoom=0:2.1 scale=2 ramp=0.35 focus=1\n",
                             "zoom=8.5:9 scale=3 ramp=0.35 focus=2 selected\n",
                             "pointer=visible true, size 2, smooth true, clicks true, style arrow\n",
                             "hasUnsavedEdits=false\n", "project=version 4, 1 clips\n"})
        EXPECT_TRUE(edited.contains(QString::fromUtf8(line))) << line << "\n" << edited.toStdString();

    // The only click lies in the user's first zoom, which is kept with the other one.
    const QString suggested = run(QStringLiteral("gen-zooms"));
    for (const char* line : {"> gen-zooms: No eligible clicks for automatic zooms. You can add a zoom at the playhead.\n",
                             "zoom=0:2.1 scale=2 ramp=0.35 focus=1 selected\n", "zoom=8.5:9 scale=3 ramp=0.35 focus=2\n"})
        EXPECT_TRUE(suggested.contains(QString::fromUtf8(line))) << line << "\n" << suggested.toStdString();
}

TEST(VideoEditTool, ExportsAndCancelsWithoutTouchingTheRecording)
{
    QTemporaryDir folder;
    // 31 seconds of full HD at one frame per second.
    test::MediaFixture fixture;
    // One frame per second makes a recording longer than the 30 seconds a GIF may hold out of just
    // 31 frames.
    fixture.size = QSize(1920, 1080);
    fixture.frameRate = 1;
    fixture.frames = 31;
    const QString video = fixture.write(folder.filePath(QStringLiteral("clip.mp4")));
    const QString gif = folder.filePath(QStringLiteral("clip.gif"));
    auto run = [&](const QString& operations, int expectedExit = 0) {
        return videoEdit(QStringList{QStringLiteral("run"), video} + operations.split(QLatin1Char(' ')), expectedExit);
    };

    // A size or rate outside the GIF menus is refused with the editor's sentence and fails the run.
    for (const QString& options : {QStringLiteral("1000 10"), QStringLiteral("960 12"), QStringLiteral("0 0")}) {
        const QString refused = run(QStringLiteral("fields 0 5 export-gif %1 %2").arg(gif, options), 1);
        EXPECT_TRUE(refused.contains(QStringLiteral("> export-gif: Select up to 30 seconds and choose a GIF size and frame rate.\n")))
            << options.toStdString() << "\n" << refused.toStdString();
        EXPECT_FALSE(QFile::exists(gif));
    }

    // The first export is over the budget and refused, so the run fails though the second is written.
    const QString exported = run(QStringLiteral("fields 0 30 export-gif %1 960 20 export-gif %1 960 10").arg(gif), 1);
    for (const char* line : {"> export-gif: For this GIF, shorten the selection or choose a smaller size or frame rate.\n",
                             "> export-gif: Exporting selected range…\n", "message=Saved clip.gif.\n", "hasError=false\n",
                             "progress=1\n"})
        EXPECT_TRUE(exported.contains(QString::fromUtf8(line))) << line << "\n" << exported.toStdString();
    QFile written(gif);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The signature at the start of a GIF file shows that a picture was written, not just an empty
    // file.
    EXPECT_EQ(written.read(6), QByteArray("GIF89a"));

    const QString project = RecordingProjectStore::projectPath(video);
    // A link with an ordinary video name that leads to the project file. An export that followed
    // it would overwrite the saved edits.
    ASSERT_TRUE(QFile::link(project, folder.filePath(QStringLiteral("project.mp4"))));
    const QByteArray projectBytes = *RecordingProjectStore::rawData(video);
    // Two forbidden targets: the recording itself, then the link. The wait line carries the
    // refusal of the first, and the single message line at the end that of the second.
    const QString refused = run(QStringLiteral("export-mp4 %1 wait export-mp4 %2")
                                    .arg(video, folder.filePath(QStringLiteral("project.mp4"))));
    EXPECT_EQ(refused.count(QStringLiteral("message=Choose a different filename to keep the original recording.\n")), 1)
        << refused.toStdString();
    EXPECT_TRUE(refused.contains(QStringLiteral("> wait: Choose a different filename to keep the original recording.\n")))
        << refused.toStdString();
    EXPECT_EQ(*RecordingProjectStore::rawData(video), projectBytes);

    const QString cancelled = run(QStringLiteral("export-mp4 %1 cancel-export").arg(folder.filePath(QStringLiteral("out.mp4"))));
    EXPECT_TRUE(cancelled.contains(QStringLiteral("> cancel-export: Export cancelled.\n"))) << cancelled.toStdString();
    EXPECT_TRUE(cancelled.contains(QStringLiteral("hasError=false\n"))) << cancelled.toStdString();
    // Hidden files are listed too, so a partial file left by the cancelled export would show up,
    // as would out.mp4 itself.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{QStringLiteral("clip.gif"), QStringLiteral("clip.mp4"), QStringLiteral("clip.veskvideo"),
                           QStringLiteral("project.mp4")}));
}

// Onto a full disk the export names the file the user chose and the cause, the run fails, and nothing of the
// export is left on the disk.
TEST(VideoEditTool, AnExportOntoAFullDiskSaysWhyAndFailsTheRun)
{
    QTemporaryDir folder;
    // The space in the name also puts a space into the export paths, so these arguments are passed
    // as a list and not split from one string.
    const test::SmallDisk small(folder.filePath(QStringLiteral("small disk")), "64k");
    // Where such a disk cannot be mounted the test is skipped with the reason, not failed.
    if (!small.mounted()) GTEST_SKIP() << small.reason().toStdString();
    small.fill();
    test::MediaFixture fixture;
    fixture.frames = 30;
    // The recording lies outside the full disk, so reading it and keeping its project have room,
    // and the export is what runs out of space.
    const QString video = fixture.write(folder.filePath(QStringLiteral("clip.mp4")));
    // The target file and the arguments that follow it: a GIF needs a size and a rate, an MP4
    // needs none.
    const struct {
        QString target;
        QStringList operation;
    } exports[] = {
        {QDir(small.path()).filePath(QStringLiteral("clip.gif")), {QStringLiteral("480"), QStringLiteral("10")}},
        {QDir(small.path()).filePath(QStringLiteral("clip.mp4")), {}},
    };
    for (const auto& e : exports) {
        SCOPED_TRACE(e.target.toStdString());
        const QString op = e.target.endsWith(QLatin1String(".gif")) ? QStringLiteral("export-gif") : QStringLiteral("export-mp4");
        const QString output = videoEdit(QStringList{QStringLiteral("run"), video, op, e.target} + e.operation, 1);
        EXPECT_TRUE(output.contains(QStringLiteral("message=Could not write %1: the disk is full.\n").arg(e.target)))
            << output.toStdString();
        // The filler that took up the space must be the one file left, hidden ones included, so
        // neither export leaves a partial file behind.
        EXPECT_EQ(QDir(small.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("filler")});
    }
}
