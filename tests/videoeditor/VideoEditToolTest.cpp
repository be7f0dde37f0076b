#include "support/BuiltProgram.h"
#include "support/MediaFixture.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vesk;

namespace {

QString videoEdit(const QStringList& arguments, int expectedExit = 0)
{
    QProcess process;
    process.start(test::builtProgram(QStringLiteral("vesk-videoedit")), arguments);
    if (!process.waitForFinished(120000) || process.exitCode() != expectedExit) return QStringLiteral("<failed>");
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

TEST(VideoEditTool, DrivesTimesAndTheModelOnRealFiles)
{
    EXPECT_EQ(videoEdit({QStringLiteral("timecode"), QStringLiteral("61.5")}), QStringLiteral("text=01:01.500\n"));
    EXPECT_EQ(videoEdit({QStringLiteral("parse"), QStringLiteral("1 :30")}), QStringLiteral("seconds=refused\n"));
    EXPECT_EQ(videoEdit({QStringLiteral("range"), QStringLiteral("10"), QStringLiteral("0"), QStringLiteral("1.01"),
                         QStringLiteral("2")}),
              QStringLiteral("accepted=true\nframeRate=30\nstart=1\nend=2\n"));

    QTemporaryDir folder;
    test::MediaFixture fixture;
    fixture.frames = 60;
    const QString video = fixture.write(folder.filePath(QStringLiteral("clip.mp4")));
    const QString opened = videoEdit({QStringLiteral("open"), video});
    for (const char* line : {"loaded=true\n", "hasError=false\n", "duration=2\n", "frameRate=30\n", "end=00:02.000\n",
                             "dimensions=160x96\n", "clip=0:2\n", "thumbnails=12\n"})
        EXPECT_TRUE(opened.contains(QString::fromLatin1(line))) << line << "\n" << opened.toStdString();
    EXPECT_EQ(videoEdit({QStringLiteral("frames"), video, QStringLiteral("2")}),
              QStringLiteral("duration=2\nframe=0 time=0.5 size=160x96\nframe=1 time=1.5 size=160x96\n"));
    EXPECT_TRUE(videoEdit({QStringLiteral("frames"), folder.filePath(QStringLiteral("missing.mp4"))}, 1).startsWith(QStringLiteral("Could not open")));
}

TEST(VideoEditTool, RunsEditingOperationsOnARecording)
{
    QTemporaryDir folder;
    test::MediaFixture fixture;
    fixture.frames = 120;
    const QString video = fixture.write(folder.filePath(QStringLiteral("clip.mp4")));
    auto run = [&](const QString& operations) {
        return videoEdit(QStringList{QStringLiteral("run"), video} + operations.split(QLatin1Char(' ')));
    };
    const QString edited = run(QStringLiteral("seek 2.5 split select 2 remove wait undo wait redo fields 1 1.01"));
    for (const char* line : {"> split: Split at the playhead. Select a clip below to remove it.\n",
                             "> remove: Clip removed. Undo restores it.\n", "> undo: Recording edit restored.\n",
                             "> fields: Enter a start and end within the recording, at least one frame apart.\n",
                             "hasError=true\n", "range=00:00.000-00:02.500\n", "clip=0:2.5\n", "canRedo=false\n",
                             "project=version 2, 1 clips\n"})
        EXPECT_TRUE(edited.contains(QString::fromUtf8(line))) << line << "\n" << edited.toStdString();

    const QString touched = run(QStringLiteral("touch-source start 1 restore canvas enabled=on"));
    for (const char* line : {"canvasMessage=Couldn’t save the recording edits. This recording changed while it was open. "
                             "Reopen it before applying these edits.\n",
                             "range=00:01.000-00:02.500\n", "clip=0:2.5\n", "projectReadFailed=true\n",
                             "sourceHasChanged=true\n", "hasUnsavedEdits=true\n"})
        EXPECT_TRUE(touched.contains(QString::fromUtf8(line))) << line << "\n" << touched.toStdString();
}
