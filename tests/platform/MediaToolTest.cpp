/*
 * Runs the built media tool as a separate process on generated files and checks its exit code, its
 * printed text and a picture it writes. The steps build on each other: two clips are joined, the
 * joined file is probed, then cut into a new one, and one frame of that is read back. Two further
 * runs check requests the tool refuses, each with exit code 1 and a single sentence.
 */
#include "platform/media/Asset.h"
#include "platform/media/FrameSource.h"
#include "support/BuiltProgram.h"
#include "support/MediaFixture.h"

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vesk {
namespace {

using test::MediaFixture;

struct ToolRun {
    int exitCode = -1;
    QString output;
};

ToolRun tool(const QStringList& arguments)
{
    QProcess process;
    test::startBuiltProgram(process, QStringLiteral("vesk-media-tool"), arguments);
    // A run that does not end within two minutes gives the default exit code of -1, which matches
    // neither the 0 nor the 1 the test expects.
    if (!process.waitForFinished(120000)) return {};
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput())};
}

TEST(MediaTool, ProbesJoinsComposesAndReadsFramesOfRealFiles)
{
    QTemporaryDir dir;
    const auto file = [&](const char* name) { return dir.filePath(QString::fromLatin1(name)); };
    MediaFixture first;
    first.tones = {{0, 1, 440}};
    first.write(file("a.mp4"));
    MediaFixture second = first;
    second.firstIndex = 30;
    second.write(file("b.mp4"));

    ToolRun run = tool({QStringLiteral("join"), file("joined.mp4"), file("a.mp4"), file("b.mp4")});
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    run = tool({QStringLiteral("probe"), file("joined.mp4")});
    ASSERT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.output.contains(QStringLiteral("size=160x96\n"))) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains(QStringLiteral("audio=1\n")));
    EXPECT_TRUE(run.output.contains(QStringLiteral("track=video start=0 end=2\n")));

    run = tool({QStringLiteral("compose-export"), QStringLiteral("--source"), file("joined.mp4"), QStringLiteral("--clips"),
                QStringLiteral("0:0.5,1.5:2"), QStringLiteral("--target"), file("edited.mp4")});
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_EQ(run.output, QStringLiteral("duration=1\n"));
    run = tool({QStringLiteral("frame"), file("edited.mp4"), QStringLiteral("0.5"), file("frame.png")});
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    // The clips take 0 to 0.5 s and 1.5 to 2 s, so 0.5 s in the result is 1.5 s of the joined
    // file, frame 45 at 30 fps; the second file's numbering starts at 30.
    EXPECT_EQ(MediaFixture::indexOf(QImage(file("frame.png"))), 45);

    // The first file is the target, here also a source.
    run = tool({QStringLiteral("join"), file("a.mp4"), file("a.mp4")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.output, QStringLiteral("Choose a new file for the joined recording.\n"));
    // Its sound runs half a second past its pictures.
    MediaFixture longer = first;
    longer.tones = {{0, 1.5, 440}};
    longer.write(file("long.mp4"));
    run = tool({QStringLiteral("compose-export"), QStringLiteral("--source"), file("long.mp4"), QStringLiteral("--clips"),
                QStringLiteral("0.5:1.2"), QStringLiteral("--target"), file("late.mp4")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.output, QStringLiteral("A selected clip extends beyond the available video frames.\n"));
}

} // namespace
} // namespace vesk
