// Settings files that are not what Vesk wrote: none may block, be read whole when huge, or be lost.
#include "platform/UserDefaults.h"

#include "platform/PlatformError.h"
#include "support/SmallDisk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

using namespace vesk;

namespace {

// Gives each test a temporary folder of its own, removed with the fixture. The tests open
// UserDefaults themselves, after the file is in place, because what an object reports depends on
// what it found when it was opened.
class UserDefaultsFiles : public ::testing::Test {
protected:
    QString path() const { return root.filePath(QStringLiteral("defaults.json")); }
    // The file closes at the end of the call, so a UserDefaults opened next sees all the bytes. A
    // failed ASSERT leaves only this function, not the test that called it.
    void put(const QByteArray& bytes) const
    {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    // The files set aside beside the settings file.
    QStringList keptAside() const { return QDir(root.path()).entryList({QStringLiteral("defaults (unreadable *).json")}, QDir::AllEntries | QDir::System); }

    QTemporaryDir root;
};

} // namespace

TEST_F(UserDefaultsFiles, UnusableFilesAreSetAsideWholeAndNeverOverwritten)
{
    // The makers run in the loop below, each in an emptied folder, not while this table is built.
    const struct {
        const char* what;
        std::function<void()> make;
        QByteArray bytes; // what the kept file must hold; empty for what is not a regular file
    } cases[] = {
        {"trailing comma", [&] { put(R"({"autoCopy": false,})"); }, R"({"autoCopy": false,})"},
        {"empty", [&] { put({}); }, {}},
        {"truncated", [&] { put(R"({"autoCopy": fa)"); }, R"({"autoCopy": fa)"},
        {"invalid UTF-8", [&] { put("{\"title\": \"\xff\xfe\"}"); }, "{\"title\": \"\xff\xfe\"}"},
        {"an array", [&] { put("[1, 2]"); }, "[1, 2]"},
        {"a pipe", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(path()).constData(), 0600), 0); }, {}},
        {"a folder", [&] { ASSERT_TRUE(QDir().mkdir(path())); }, {}},
        // Every copy or write of a value this deep would overflow the stack.
        {"nested 300,000 deep", [&] { put("{\"deep\": " + QByteArray(300000, '[') + QByteArray(300000, ']') + "}"); },
         "{\"deep\": " + QByteArray(300000, '[') + QByteArray(300000, ']') + "}"},
        {"garbage after a NUL byte", [&] { put(QByteArray("{\"autoCopy\": false}\0garbage", 27)); },
         QByteArray("{\"autoCopy\": false}\0garbage", 27)},
        {"larger than the limit", [&] {
             // A valid object stretched to 209,715,200 bytes; the added tail reads as zeros. With
             // no bytes given for the case, the loop does not read the kept file back.
             put(R"({"autoCopy": false})");
             ASSERT_EQ(::truncate(QFile::encodeName(path()).constData(), 200 * 1024 * 1024), 0); // sparse
         }, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A file kept from the case before would be counted again by keptAside(), which must find
        // exactly one. Removing the folder's content removes the folder too, so it is made again.
        QDir(root.path()).removeRecursively();
        QDir().mkpath(root.path());
        c.make();
        UserDefaults defaults(path());
        // Nothing is taken from an unusable file, not even the autoCopy that stands before the
        // flaw in some of them.
        EXPECT_EQ(defaults.object(QStringLiteral("autoCopy")), std::nullopt);
        const QStringList kept = keptAside();
        ASSERT_EQ(kept.size(), 1);
        const QString keptPath = root.filePath(kept[0]);
        EXPECT_EQ(defaults.notice(), QStringLiteral("The settings file could not be read, so Vesk uses its default settings; "
                                                    "the old file was kept at %1.").arg(keptPath));
        UserDefaults::Batch batch;
        batch.setBool(QStringLiteral("microphone"), true);
        defaults.write(batch);
        // A new object reads from the disk, so this shows that the path holds a usable file again,
        // also where a pipe or a folder stood.
        EXPECT_TRUE(UserDefaults(path()).boolean(QStringLiteral("microphone")));
        EXPECT_EQ(keptAside(), kept) << "a later write neither touches nor repeats the kept file";
        QFile copy(keptPath);
        // Cases without bytes are not opened: opening a pipe for reading would wait for a writer.
        if (!c.bytes.isEmpty()) {
            ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
            EXPECT_EQ(copy.readAll(), c.bytes);
            struct stat info {};
            ::stat(QFile::encodeName(keptPath).constData(), &info);
            // The mask drops the file type and leaves the permission bits: only the owner may read
            // and write the kept file.
            EXPECT_EQ(info.st_mode & 07777, 0600u);
        }
    }
}

TEST_F(UserDefaultsFiles, AMissingFileIsNoNoticeAndAReadableOneIsKept)
{
    EXPECT_EQ(UserDefaults(path()).notice(), std::nullopt);
    put(R"({"autoCopy": false, "captureDelay": "12 seconds", "windowPadding": 1e300})");
    UserDefaults defaults(path());
    EXPECT_EQ(defaults.notice(), std::nullopt);
    EXPECT_FALSE(defaults.boolean(QStringLiteral("autoCopy")));
    // A text gives the number it starts with, and a number too large for qint64, such as 1e300,
    // gives the largest qint64.
    EXPECT_EQ(defaults.integer(QStringLiteral("captureDelay")), 12);
    EXPECT_EQ(defaults.integer(QStringLiteral("windowPadding")), std::numeric_limits<qint64>::max());
    EXPECT_TRUE(keptAside().isEmpty());
}

TEST_F(UserDefaultsFiles, AWriteNeverMultipliesTheFileNorMakesOneTooLargeToRead)
{
    // A small limit stands for the real one: the rules are the same, the files a thousand times smaller.
    constexpr qint64 limit = 16 * 1024;
    const auto size = [&] { return QFileInfo(path()).size(); };
    // Opens the file anew each time, so every run also checks that the file left by the run before
    // can still be read under the limit.
    const auto write = [&] {
        UserDefaults defaults(path(), limit);
        EXPECT_EQ(defaults.notice(), std::nullopt);
        UserDefaults::Batch batch;
        batch.setBool(QStringLiteral("autoCopy"), false);
        defaults.write(batch);
    };
    // Deep, within the nesting limit: written indented, each level would add its own margin to every line
    // below it.
    put("{\"deep\": " + QByteArray(500, '[') + QByteArray(500, ']') + "}");
    const qint64 deep = size();
    write();
    // The file has 9 + 500 + 500 + 1 = 1,010 bytes. The 64 bytes of room cover the new autoCopy
    // entry, 17 bytes with its comma, but no margins.
    EXPECT_LT(size(), deep + 64);
    EXPECT_FALSE(UserDefaults(path(), limit).boolean(QStringLiteral("autoCopy")));

    // A flat file near the limit stays readable after any number of writes.
    QByteArray flat = "{\"list\":[";
    while (flat.size() < limit - 1024) flat += "1,";
    // From 9 bytes, two at a time, the loop stops at 15,361. This end makes it 15,364, which is
    // 1,020 below the limit of 16,384.
    flat += "1]}";
    put(flat);
    for (int start = 0; start < 3; ++start) write();
    EXPECT_LT(size(), qint64(flat.size()) + 64);
    EXPECT_TRUE(UserDefaults(path(), limit).object(QStringLiteral("list")).has_value());
    EXPECT_TRUE(keptAside().isEmpty());

    // Numbers written as "1e9" keep that form, so such a file does not grow either.
    QByteArray exponents = "{\"list\":[";
    while (exponents.size() < limit - 1024) exponents += "1e9,";
    // The list has 3,838 entries of 4 bytes with their commas. Spelled out as 1000000000 each
    // would take 11, 42,218 bytes in all and far past the limit.
    exponents += "1]}";
    put(exponents);
    write();
    EXPECT_LT(size(), qint64(exponents.size()) + 64);

    // A write that would pass the read limit is refused and leaves the file as it is.
    put(flat);
    UserDefaults defaults(path(), limit);
    UserDefaults::Batch batch;
    // The 2,048 characters alone are more than the 1,020 bytes that `flat` leaves below the limit.
    batch.setString(QStringLiteral("note"), QString(2048, QLatin1Char('x')));
    try {
        defaults.write(batch);
        ADD_FAILURE() << "a file past the limit was written";
    } catch (const PlatformError& error) {
        // Two error codes are equal only if their categories are too, so the error has to carry
        // EFBIG in the generic category.
        EXPECT_EQ(error.code(), std::error_code(EFBIG, std::generic_category()));
    }
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), flat);
    EXPECT_TRUE(keptAside().isEmpty());
}

TEST_F(UserDefaultsFiles, AWriteKeepsEveryValueItDoesNotSetAsTheFileWroteIt)
{
    // These spellings would not survive being read as numbers and printed again: the exponents,
    // the zero at the end of 1.50, and 18446744073709551615, which a double cannot hold exactly.
    put(R"({"z": 1e5, "a": [1E+2, -0.0, 1.50] , "autoCopy" : true, "big": 18446744073709551615,)"
        R"( "nested": {"x": 2.50e-3, "s": "a\"b,}]"}, "dup": 1, "dup": 2e0, "jpegQuality": 5e-1})");
    UserDefaults defaults(path());
    UserDefaults::Batch batch;
    batch.setBool(QStringLiteral("autoCopy"), false);
    batch.setDouble(QStringLiteral("jpegQuality"), 0.25);
    defaults.write(batch);
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The top-level keys come out sorted and without spaces between them, while the text inside
    // each value keeps its spaces. Of the two "dup" entries the last one stays, and a newline ends
    // the file.
    EXPECT_EQ(file.readAll().toStdString(),
              R"({"a":[1E+2, -0.0, 1.50],"autoCopy":false,"big":18446744073709551615,"dup":2e0,"jpegQuality":0.25,)"
              R"("nested":{"x": 2.50e-3, "s": "a\"b,}]"},"z":1e5})" "\n");
    EXPECT_EQ(defaults.object(QStringLiteral("dup")), nlohmann::json(2.0));
    EXPECT_FALSE(UserDefaults(path()).boolean(QStringLiteral("autoCopy")));

    // A file that starts with a byte order mark is read, and kept as well.
    put("\xEF\xBB\xBF {\"n\": 1e5}");
    UserDefaults marked(path());
    // The batch from above is written again. The result starts at the brace: neither the mark nor
    // the space after it is carried over.
    marked.write(batch);
    QFile rewritten(path());
    ASSERT_TRUE(rewritten.open(QIODevice::ReadOnly));
    EXPECT_EQ(rewritten.readAll().toStdString(), R"({"autoCopy":false,"jpegQuality":0.25,"n":1e5})" "\n");
}

TEST_F(UserDefaultsFiles, AWriteThatFailsSaysWhyAndChangesNothing)
{
    const QString disk = root.filePath(QStringLiteral("disk"));
    const struct {
        const char* what;
        const char* settings; // relative to the disk
        std::function<bool(const test::SmallDisk&)> spoil;
        int code;
    } cases[] = {
        {"a full disk", "defaults.json", [](const test::SmallDisk& d) { d.fill(); return true; }, ENOSPC},
        {"a read-only disk", "defaults.json", [](const test::SmallDisk& d) { return d.makeReadOnly(); }, EROFS},
        {"no folder on a read-only disk", "Vesk/defaults.json", [](const test::SmallDisk& d) { return d.makeReadOnly(); }, EROFS},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const test::SmallDisk small(disk, "256k");
        // Skipping leaves the whole test, so the cases after this one do not run either.
        if (!small.mounted()) GTEST_SKIP() << small.reason().toStdString();
        const QString settings = QDir(disk).filePath(QString::fromLatin1(c.settings));
        const QByteArray stored = R"({"autoCopy": true})";
        // Only settings directly on the disk get a stored file. For "Vesk/defaults.json" the
        // folder itself is missing, so the write has to fail without it.
        if (QFileInfo(settings).absolutePath() == disk) {
            QFile file(settings);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(stored);
        }
        // Opened while the disk is still in order, so that only the write meets the fault.
        UserDefaults defaults(settings);
        ASSERT_TRUE(c.spoil(small));
        // Listed after the spoiling, so that whatever this puts on the disk does not count as left
        // behind. Hidden names are included, as a temporary file may have one.
        const QStringList before = QDir(disk).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        UserDefaults::Batch batch;
        batch.setBool(QStringLiteral("autoCopy"), false);
        // Makes the new content more than 8 KB, against 18 bytes stored, so it does not fit where
        // the old one was.
        batch.setString(QStringLiteral("note"), QString(8192, QLatin1Char('x')));
        try {
            defaults.write(batch);
            ADD_FAILURE() << "the write did not fail";
        } catch (const PlatformError& error) {
            EXPECT_EQ(error.code(), std::error_code(c.code, std::generic_category())) << error.what();
        }
        EXPECT_EQ(QDir(disk).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before)
            << "no temporary file is left behind";
        if (QFile::exists(settings)) {
            QFile file(settings);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), stored);
            // The object that failed to write must not keep the new value in memory either.
            EXPECT_TRUE(defaults.boolean(QStringLiteral("autoCopy"))) << "the stored values stay";
        }
    }
}
