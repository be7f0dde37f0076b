// The recording output's converting and writing threads: order, timing and the count of what is kept.
#include "platform/media/Asset.h"
#include "platform/media/FrameSource.h"
#include "platform/screen/ScreenRecordingOutput.h"
#include "support/MediaFixture.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vesk {
namespace {

using media::Time;
using test::MediaFixture;

TEST(ScreenRecordingOutput, FramesHandedOverFasterThanEncodedAreKeptInOrderAtTheirTimesOrCountedAsDropped)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("screen.mp4"));
    QString failure;
    bool finished = false;
    ScreenRecordingOutput output(path, {nullptr, [&] { finished = true; }, [&](const QString& sentence) { failure = sentence; }});
    const QSize size(320, 180);
    const int handed = 90;
    output.begin(size, 30, 0, 3);
    // All at once: the queue of three fills whenever the converter or the encoder is behind.
    for (int i = 0; i < handed; ++i) {
        output.appendFrame(MediaFixture::picture(i, size), std::chrono::seconds(100) + std::chrono::nanoseconds(i * 1'000'000'000LL / 30));
    }
    output.end();
    ASSERT_TRUE(finished) << failure.toStdString();
    EXPECT_EQ(output.framesWritten() + output.framesDropped(), handed);

    media::FrameSource source(media::Asset::probe(path));
    int previous = -1;
    int kept = 0;
    for (int i = 0; i < handed; ++i) {
        // What shows at the time frame i was handed over: frame i itself, or the latest kept before it.
        const media::FrameSource::Frame frame = source.frame(Time(i, 30));
        const int index = MediaFixture::indexOf(frame.image);
        ASSERT_GE(index, previous) << i;
        ASSERT_LE(index, i);
        EXPECT_EQ(frame.time, Time(index, 30)) << i;
        if (index != previous) ++kept;
        previous = index;
    }
    EXPECT_EQ(previous == -1 ? 0 : kept, output.framesWritten());
    EXPECT_EQ(MediaFixture::indexOf(source.frame(Time::zero()).image), 0);
}

} // namespace
} // namespace vesk
