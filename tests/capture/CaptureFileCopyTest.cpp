/*
 * Checks that CaptureFileCopy::write saves a capture outside the library folder, and that a
 * refused, cancelled or failed save leaves the disk as it was. Each test gets its own temporary
 * root with a Library holding one capture, a sibling Library2 and an out folder. A test passes
 * source, destination and library URLs to write, then reads the disk back: contents, modification
 * time, permissions, links and names starting with .vesk-save-. Refusals are matched by their
 * sentence, cancellation and platform failures by exception type.
 */
#include "capture/CaptureFileCopy.h"

#include "library/CancellationError.h"
#include "platform/PlatformError.h"
#include "support/ErrorSentence.h"
#include "support/ScopedUmask.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vesk {
namespace {

const QString refused = QStringLiteral("Choose a location outside Vesk’s library to save a copy.");

class CaptureFileCopyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on to write
        // without a valid root.
        ASSERT_TRUE(root.isValid());
        QDir(root.path()).mkpath(QStringLiteral("Library/Assets"));
        // The name begins with "Library" on purpose: a check that compared bare path strings would
        // take Library2/copy.png for a file inside the library.
        QDir(root.path()).mkpath(QStringLiteral("Library2"));
        QDir(root.path()).mkpath(QStringLiteral("out"));
        writeFile(path("Library/A.png"), "capture bytes");
    }

    QString path(const char* relative) const { return root.filePath(QString::fromUtf8(relative)); }
    QUrl url(const char* relative) const { return QUrl::fromLocalFile(path(relative)); }
    QUrl library() const { return url("Library"); }

    static void writeFile(const QString& file, const QByteArray& bytes)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    static QByteArray readFile(const QString& file)
    {
        QFile f(file);
        // A file that can't be opened reads as empty, the same as an empty file, so callers
        // compare against contents that are not empty.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Hidden temporary copies left anywhere below the root.
    QStringList leftovers() const
    {
        QStringList found;
        for (const char* folder : {"", "Library", "Library2", "out"}) {
            // QDir::Hidden is needed because a name starting with a dot is hidden on Unix and
            // would otherwise be missing from the listing.
            for (const QString& name : QDir(path(folder)).entryList(QDir::Files | QDir::Hidden)) {
                if (name.startsWith(QStringLiteral(".vesk-save-"))) found << name;
            }
        }
        return found;
    }

    QTemporaryDir root;
};

TEST_F(CaptureFileCopyTest, RefusesDestinationsInsideTheLibraryOrOnTheSource)
{
    // QFile::link takes the target first and the new link's name second.
    ASSERT_TRUE(QFile::link(path("Library"), path("out/link-to-library")));
    writeFile(path("Library/B.png"), "another capture");
    ASSERT_TRUE(QFile::link(path("Library/B.png"), path("out/named-link.png")));
    struct Case {
        const char* name;
        QUrl source;
        QUrl destination;
    };
    // In the first seven rows the destination resolves to the library or something in it, even
    // where it is spelled through out. The last two give an https URL on one side, which has no
    // local path. All nine must end in the same sentence.
    const QList<Case> cases = {
        {"the library itself", url("Library/A.png"), url("Library")},
        {"a file in the library", url("Library/A.png"), url("Library/copy.png")},
        {"a folder below the library", url("Library/A.png"), url("Library/Assets/copy.png")},
        {"a differently spelled path", url("Library/A.png"), url("out/../Library/./copy.png")},
        {"a folder that links into the library", url("Library/A.png"), url("out/link-to-library/copy.png")},
        {"a name that links into the library", url("Library/A.png"), url("out/named-link.png")},
        {"the source itself", url("Library/A.png"), url("Library/A.png")},
        {"a source that is not a file", QUrl(QStringLiteral("https://example.com/A.png")), url("out/copy.png")},
        {"a destination that is not a file", url("Library/A.png"), QUrl(QStringLiteral("https://example.com/c.png"))},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(test::errorSentence([&] { CaptureFileCopy::write(c.source, c.destination, library()); }), refused)
            << c.name;
    }
    // Three of the rows resolve to this one path: the direct one, the one with dots and the one
    // through the linked folder.
    EXPECT_FALSE(QFile::exists(path("Library/copy.png")));
    // out/named-link.png points at this file, so writing through the link would have changed it.
    EXPECT_EQ(readFile(path("Library/B.png")), "another capture");
    EXPECT_EQ(readFile(path("Library/A.png")), "capture bytes");
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(CaptureFileCopyTest, CopiesToASiblingWhosePathStartsWithTheLibrarysAndReplacesAnExistingFile)
{
    CaptureFileCopy::write(url("Library/A.png"), url("Library2/copy.png"), library());
    EXPECT_EQ(readFile(path("Library2/copy.png")), "capture bytes");

    // The old text is longer than the 13 bytes of the capture, so writing over it without
    // truncating would leave its tail behind.
    writeFile(path("out/copy.png"), "an older and much longer file that must be wholly replaced");
    CaptureFileCopy::write(url("Library/A.png"), url("out/copy.png"), library());
    EXPECT_EQ(readFile(path("out/copy.png")), "capture bytes");
    // The copy carries the capture's own modification time, not the moment of saving.
    EXPECT_EQ(QFileInfo(path("out/copy.png")).lastModified(), QFileInfo(path("Library/A.png")).lastModified());
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(CaptureFileCopyTest, ACopyIsCreatedAsOtherProgramsCreateFiles)
{
    // Fixing the mask makes the result independent of the environment: 0666 without the bits of
    // 022 is 0644. A copy left with the private 0600 mode of a typical temporary file would fail
    // here.
    const test::ScopedUmask mask(022);
    CaptureFileCopy::write(url("Library/A.png"), url("out/copy.png"), library());
    EXPECT_EQ(test::ScopedUmask::permissions(path("out/copy.png")), 0644);
}

TEST_F(CaptureFileCopyTest, ALinkToAFileNotYetInTheLibraryIsReplacedNotFollowed)
{
    // Library/C.png does not exist, so the link dangles. Unlike the link to an existing library
    // file, which is refused, this one is replaced by a regular file; following it would create
    // C.png in the library.
    ASSERT_TRUE(QFile::link(path("Library/C.png"), path("out/dangling.png")));
    CaptureFileCopy::write(url("Library/A.png"), url("out/dangling.png"), library());
    EXPECT_FALSE(QFileInfo(path("out/dangling.png")).isSymLink());
    EXPECT_EQ(readFile(path("out/dangling.png")), "capture bytes");
    EXPECT_FALSE(QFile::exists(path("Library/C.png")));
}

TEST_F(CaptureFileCopyTest, AMissingOrIrregularSourceCreatesNothing)
{
    // The first path was never written; the second exists but is a folder.
    for (const char* source : {"Library/gone.png", "Library/Assets"}) {
        EXPECT_EQ(test::errorSentence([&] { CaptureFileCopy::write(url(source), url("out/copy.png"), library()); }),
                  QStringLiteral("The saved capture is no longer available."))
            << source;
    }
    // Folders and hidden entries are listed too, so a stray temporary file would show up as well
    // as a destination.
    EXPECT_TRUE(QDir(path("out")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden).isEmpty());
}

TEST_F(CaptureFileCopyTest, CancellationBeforeOrAfterTheCopyLeavesTheDestinationAsItWas)
{
    writeFile(path("out/copy.png"), "old");
    // The callback answers true on its first call in one round and on its second in the other, so
    // the second round gets past the first check.
    for (int cancelAt : {1, 2}) {
        int asked = 0;
        EXPECT_THROW(CaptureFileCopy::write(url("Library/A.png"), url("out/copy.png"), library(),
                                            [&] { return ++asked == cancelAt; }),
                     CancellationError);
        // The count also shows that write stops asking once it has been told to cancel.
        EXPECT_EQ(asked, cancelAt);
        EXPECT_EQ(readFile(path("out/copy.png")), "old");
        EXPECT_TRUE(leftovers().isEmpty()) << cancelAt;
    }
}

TEST_F(CaptureFileCopyTest, AFailedRenameKeepsTheDestinationAndRemovesTheTemporaryFile)
{
    // A file can't be renamed over a folder, least of all one that has contents, so this
    // destination makes the final step fail.
    QDir(path("out")).mkpath(QStringLiteral("taken/inside"));
    EXPECT_THROW(CaptureFileCopy::write(url("Library/A.png"), url("out/taken"), library()), PlatformError);
    EXPECT_TRUE(QFileInfo(path("out/taken/inside")).isDir());
    EXPECT_TRUE(leftovers().isEmpty());

    // The folder nowhere is never made, so no file can be created in it.
    EXPECT_THROW(CaptureFileCopy::write(url("Library/A.png"), url("nowhere/copy.png"), library()), PlatformError);
}

} // namespace
} // namespace vesk
