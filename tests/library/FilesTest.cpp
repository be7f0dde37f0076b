/*
 * Exercises the file helpers on a real file system, with a fresh temporary folder per run so that
 * modes, links and leftovers can be checked exactly. The common thread is that symbolic links are
 * not followed where data is copied or deleted, that existing files are not overwritten by a copy,
 * and that what is created is private to its owner. The final test checks the date and UUID text
 * conversions.
 */
#include "library/Files.h"
#include "library/ReferenceDate.h"
#include "library/UuidText.h"
#include "library/VeskError.h"
#include "platform/FileIdentity.h"
#include "platform/PlatformError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vesk;

namespace {

void write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Uses lstat, so a link would report its own mode and not its target's. The mask keeps the
// permission bits and drops the file type.
mode_t modeOf(const QString& path)
{
    // Zeroed first, so a path that cannot be read gives mode 0 and fails the comparison with a
    // real mode.
    struct stat info {};
    ::lstat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 07777;
}

} // namespace

TEST(Files, RegularFileTestAnswersAbsentOrRegularOnly)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("file");
    write(file, "x");
    QDir(dir.path()).mkdir("folder");
    ASSERT_EQ(::symlink(QFile::encodeName(file).constData(), QFile::encodeName(dir.filePath("link")).constData()), 0);
    ASSERT_EQ(::symlink("nowhere", QFile::encodeName(dir.filePath("dangling")).constData()), 0);

    EXPECT_TRUE(Files::regularFileExists(file));
    EXPECT_FALSE(Files::regularFileExists(dir.filePath("missing")));
    EXPECT_FALSE(Files::regularFileExists(dir.filePath("file/child"))); // parent is a file
    // Something other than a regular file is an error and not "false", so a caller cannot take the
    // name for free and write over it.
    for (const char* other : {"folder", "link", "dangling"}) {
        try {
            Files::regularFileExists(dir.filePath(other));
            FAIL() << other;
        } catch (const VeskError& error) {
            EXPECT_EQ(error.sentence(), QStringLiteral("Expected a regular file at %1. It was left untouched.").arg(dir.filePath(other)));
        }
    }
    // exists() follows links: the dangling one counts as absent and the one with a target as
    // present, while regularFileExists refuses both.
    EXPECT_FALSE(Files::exists(dir.filePath("dangling")));
    EXPECT_TRUE(Files::exists(dir.filePath("link")));
}

TEST(Files, CopyAndSecondNameKeepBytesAndDateAndRefuseLinks)
{
    // Both ways of placing a file must keep the same promises, so the same checks run on each.
    const struct {
        const char* what;
        void (*place)(const QString&, const QString&);
    } ways[] = {{"copy", [](const QString& from, const QString& to) { Files::copyRegularFile(from, to); }},
                {"second name", Files::shareRegularFile}};
    for (const auto& way : ways) {
        SCOPED_TRACE(way.what);
        QTemporaryDir dir;
        const QString source = dir.filePath("source.mp4");
        // The extra 17 bytes leave an incomplete last block, so a copy that works only in whole
        // blocks would lose the tail.
        QByteArray bytes(3 * 1024 * 1024 + 17, '\0');
        for (int i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 31);
        write(source, bytes);
        ASSERT_EQ(::chmod(QFile::encodeName(source).constData(), 0600), 0);
        // The first entry is the access time, the second the modification time. Its half second
        // would be lost if only whole seconds were kept.
        const struct timespec times[2] = {{1000000000, 0}, {1234567890, 500000000}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(source).constData(), times, 0), 0);

        const QString target = dir.filePath("copy.mp4");
        way.place(source, target);
        EXPECT_EQ(Files::readAll(target), bytes);
        EXPECT_EQ(FileIdentity::of(target), FileIdentity::of(source));
        EXPECT_EQ(modeOf(target), 0600u);
        EXPECT_EQ(Files::readAll(source), bytes);

        EXPECT_THROW(way.place(source, target), PlatformError); // never overwrites

        ASSERT_EQ(::symlink(QFile::encodeName(source).constData(), QFile::encodeName(dir.filePath("link")).constData()), 0);
        EXPECT_THROW(way.place(dir.filePath("link"), dir.filePath("other")), VeskError);
        // A refused source must leave nothing behind; the next call also relies on this name still
        // being free, so that it fails for its missing source.
        EXPECT_EQ(Files::kind(dir.filePath("other")), Files::Kind::Absent);
        EXPECT_THROW(way.place(dir.filePath("missing"), dir.filePath("other")), PlatformError);
    }
}

TEST(Files, AtomicWriteReplacesWholeAndLeavesNoTemporaryFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("library.json");
    Files::writeAtomically(path, "[]");
    Files::writeAtomically(path, "[1]");
    EXPECT_EQ(Files::readAll(path), QByteArray("[1]"));
    EXPECT_EQ(modeOf(path), 0600u);
    // Hidden files are listed as well, so a temporary file with a leading dot would be noticed.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"library.json"});
    // The parent folder is not created on the way.
    EXPECT_THROW(Files::writeAtomically(dir.filePath("missing/x"), "x"), PlatformError);
}

TEST(Files, PrivateFoldersAreCreatedOwnerOnlyWithoutLooseningOthers)
{
    QTemporaryDir dir;
    // QTemporaryDir makes its folder owner-only. Opening it to 0755 first shows that an existing
    // parent keeps its mode.
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    Files::createPrivateDirectories(dir.filePath("Vesk/Library"));
    // The folder in between is private as well, not only the last one.
    EXPECT_EQ(modeOf(dir.filePath("Vesk")), 0700u);
    EXPECT_EQ(modeOf(dir.filePath("Vesk/Library")), 0700u);
    EXPECT_EQ(modeOf(dir.path()), 0755u);
    Files::createPrivateDirectories(dir.filePath("Vesk/Library")); // existing is fine
    write(dir.filePath("plain"), "x");
    EXPECT_THROW(Files::createPrivateDirectories(dir.filePath("plain")), PlatformError);
}

TEST(Files, RemoveRecursivelyDoesNotFollowLinks)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("outside");
    write(dir.filePath("outside/keep"), "x");
    QDir(dir.path()).mkpath("tree/sub");
    write(dir.filePath("tree/sub/file"), "x");
    // The link inside the tree points to a folder outside it. Deleting must remove the link
    // itself; following it would take "keep" along.
    ASSERT_EQ(::symlink(QFile::encodeName(dir.filePath("outside")).constData(), QFile::encodeName(dir.filePath("tree/link")).constData()), 0);
    Files::removeRecursively(dir.filePath("tree"));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("tree")));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("outside/keep")));
}

TEST(ReferenceDateAndUuids, Conversions)
{
    // Dates count seconds from the start of 2001 in UTC, so one minute past midnight is 60.
    EXPECT_DOUBLE_EQ(ReferenceDate::fromDateTime(QDateTime(QDate(2001, 1, 1), QTime(0, 1), Qt::UTC)), 60.0);
    EXPECT_EQ(ReferenceDate::toDateTime(60.0), QDateTime(QDate(2001, 1, 1), QTime(0, 1), Qt::UTC));
    const QString id = newUuidText();
    // 36 is 32 hex digits and 4 hyphens, without the braces QUuid adds by default.
    EXPECT_EQ(id.size(), 36);
    EXPECT_EQ(id, id.toUpper());
    EXPECT_FALSE(id.contains(QLatin1Char('{')));
}
