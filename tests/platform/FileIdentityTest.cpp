/*
 * Checks that a file's identity is its size and modification time, followed through symbolic
 * links, using a real file in a temporary directory. A directory gives no identity, while a
 * missing path throws.
 */
#include "platform/FileIdentity.h"
#include "platform/PlatformError.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vesk {
namespace {

TEST(FileIdentity, SizeAndReferenceDateOfTheFileBehindLinks)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("video.mp4"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("12345");
    // Closed before the times are set: bytes flushed later would change the modification time
    // again.
    out.close();
    // 2001-01-01 plus 100.25 s, to the nanosecond.
    const timespec times[2] = {{978307300, 250000000}, {978307300, 250000000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0), 0);
    const QString link = dir.filePath(QStringLiteral("link.mp4"));
    ASSERT_EQ(::symlink(QFile::encodeName(file).constData(), QFile::encodeName(link).constData()), 0);

    const auto identity = FileIdentity::of(file);
    ASSERT_TRUE(identity);
    EXPECT_EQ(identity->bytes, 5);
    // 978307300 - 978307200 (2001-01-01 UTC) = 100, plus 0.25 s, which a double holds exactly.
    EXPECT_EQ(identity->modified, 100.25);
    EXPECT_EQ(FileIdentity::of(link), identity);
    EXPECT_FALSE(FileIdentity::of(dir.path()));
    EXPECT_THROW(FileIdentity::of(dir.filePath(QStringLiteral("missing"))), PlatformError);
}

} // namespace
} // namespace vesk
