// The real vesk binary under a private Xvfb, on libraries holding files that are not what their names say,
// and on a library another process changes underneath it.
#include "library/CaptureItem.h"
#include "library/Files.h"
#include "library/UuidText.h"
#include "support/ChildProcess.h"
#include "support/MediaFixture.h"
#include "support/SmallDisk.h"
#include "support/WaitUntil.h"
#include "support/XvfbSession.h"

#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace vesk;
using vesk::test::XvfbSession;

namespace {

CaptureItem record(const QString& title, bool video, QSize size)
{
    CaptureItem item;
    item.id = QUuid::createUuid();
    item.title = title;
    item.filename = uuidText(item.id) + (video ? QStringLiteral(".mp4") : QStringLiteral(".png"));
    item.created = 800000000;
    item.width = size.width();
    item.height = size.height();
    item.isVideo = video;
    return item;
}

void makePipe(const QString& path)
{
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0) << path.toStdString();
}

bool isPipe(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISFIFO(info.st_mode);
}

// SIGTERM ends Vesk promptly and cleanly whatever its readers were given.
// A 48 × 32 magenta picture in the folder.
QString magentaPicture(const QTemporaryDir& folder)
{
    const QString picture = folder.filePath(QStringLiteral("handed off.png"));
    QImage image(48, 32, QImage::Format_ARGB32);
    image.fill(Qt::magenta);
    EXPECT_TRUE(image.save(picture));
    return picture;
}

// Hands a file to the running Vesk as a second launch does.
void handOff(const XvfbSession& x, const QString& file)
{
    QProcess second;
    ASSERT_TRUE(x.startVesk(second, {file}));
    ASSERT_TRUE(vesk::test::ended(second));
    EXPECT_EQ(second.exitCode(), 0);
}

void quitsOnSigterm(QProcess& vesk)
{
    vesk.terminate();
    ASSERT_TRUE(vesk::test::ended(vesk)) << "Vesk did not quit on SIGTERM";
    EXPECT_EQ(vesk.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(vesk.exitCode(), 0);
}

} // namespace

// Pipes named as a recording, a screenshot and their side files, and a video larger than Vesk records: the
// library shows them, every reader refuses them at once, and Vesk still quits on SIGTERM with nothing changed.
TEST(HostileFiles, PipesAndOversizedVideosInTheLibraryNeitherHangNorChangeAnything)
{
    XvfbSession x;
    ASSERT_TRUE(x.isRunning());
    const QDir library(x.libraryFolder());
    Files::createPrivateDirectories(library.path());

    const CaptureItem pipedVideo = record(QStringLiteral("Piped recording"), true, QSize(640, 360));
    const CaptureItem pipedShot = record(QStringLiteral("Piped screenshot"), false, QSize(40, 30));
    const CaptureItem large = record(QStringLiteral("Large recording"), true, QSize(8200, 4400));
    const QStringList pipes{pipedVideo.filename, pipedVideo.idText() + QStringLiteral(".veskvideo"),
                            pipedVideo.idText() + QStringLiteral(".veskpointer"), pipedShot.filename,
                            pipedShot.idText() + QStringLiteral(".vesk")};
    for (const QString& name : pipes) makePipe(library.filePath(name));
    test::MediaFixture fixture;
    fixture.size = QSize(8200, 4400);
    fixture.frames = 1;
    fixture.write(library.filePath(large.filename));
    const QByteArray largeBytes = Files::readAll(library.filePath(large.filename));
    const QByteArray index = CaptureItem::encodeIndex({pipedVideo, pipedShot, large});
    Files::writeAtomically(library.filePath(QStringLiteral("library.json")), index);

    QProcess vesk;
    ASSERT_TRUE(x.startVesk(vesk));
    ASSERT_TRUE(x.waitForWindow(QStringLiteral("^Vesk$")).has_value());
    // The library's cards ask for their thumbnails as soon as they are shown; give those reads time to run.
    QThread::msleep(2000);
    quitsOnSigterm(vesk);

    for (const QString& name : pipes) EXPECT_TRUE(isPipe(library.filePath(name))) << name.toStdString();
    EXPECT_EQ(Files::readAll(library.filePath(large.filename)), largeBytes);
    EXPECT_EQ(Files::readAll(library.filePath(QStringLiteral("library.json"))), index);
    EXPECT_FALSE(QFileInfo::exists(library.filePath(QStringLiteral("Recovery"))));
}

// Another process rewrites the index (the same records, other bytes) while Vesk runs: a new capture handed to
// Vesk cannot be saved into the library, and is kept in Recovery instead of being lost.
TEST(HostileFiles, ACaptureRefusedByAChangedLibraryIsKeptInRecovery)
{
    XvfbSession x;
    ASSERT_TRUE(x.isRunning());
    QProcess vesk;
    ASSERT_TRUE(x.startVesk(vesk));
    ASSERT_TRUE(x.waitForWindow(QStringLiteral("^Vesk$")).has_value());

    const QDir library(x.libraryFolder());
    const QString indexPath = library.filePath(QStringLiteral("library.json"));
    Files::writeAtomically(indexPath, "[]");

    QTemporaryDir folder;
    const QString picture = magentaPicture(folder);
    handOff(x, picture);

    QString kept;
    EXPECT_TRUE(test::waitUntil([&] {
        QDirIterator walk(library.filePath(QStringLiteral("Recovery")), {QStringLiteral("*.png")}, QDir::Files,
                          QDirIterator::Subdirectories);
        if (walk.hasNext()) kept = walk.next();
        return !kept.isEmpty();
    })) << "the refused capture was not kept";
    const QImage restored(kept);
    EXPECT_EQ(restored.size(), QSize(48, 32));
    EXPECT_EQ(restored.pixelColor(10, 10), QColor(Qt::magenta));
    EXPECT_EQ(Files::readAll(indexPath), QByteArray("[]"));
    quitsOnSigterm(vesk);
}

// The library's disk full: the capture is kept where there is room, and the library is left without a folder
// that holds nothing.
TEST(HostileFiles, OnAFullLibraryDiskACaptureIsKeptElsewhereAndNoEmptyFolderIsLeft)
{
    XvfbSession x;
    ASSERT_TRUE(x.isRunning());
    const test::SmallDisk disk(x.libraryFolder(), "64k");
    if (!disk.mounted()) GTEST_SKIP() << disk.reason().toStdString();
    QProcess vesk;
    ASSERT_TRUE(x.startVesk(vesk));
    ASSERT_TRUE(x.waitForWindow(QStringLiteral("^Vesk$")).has_value());
    disk.fill();

    QTemporaryDir folder;
    const QString picture = magentaPicture(folder);
    const QDir temporary(x.environment().value(QStringLiteral("TMPDIR")));
    for (int attempt = 1; attempt <= 2; ++attempt) {
        handOff(x, picture);
        QStringList kept;
        EXPECT_TRUE(test::waitUntil([&] {
            kept.clear();
            QDirIterator walk(temporary.path(), {QStringLiteral("*.png")}, QDir::Files, QDirIterator::Subdirectories);
            while (walk.hasNext()) kept.append(walk.next());
            return kept.size() == attempt;
        })) << "the capture was not kept";
        for (const QString& copy : kept) {
            EXPECT_TRUE(QFileInfo(copy).absolutePath().startsWith(temporary.filePath(QStringLiteral("Vesk capture ")))) << copy.toStdString();
            EXPECT_EQ(QImage(copy).pixelColor(10, 10), QColor(Qt::magenta));
        }
        EXPECT_EQ(QDir(x.libraryFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("filler")});
    }
    quitsOnSigterm(vesk);
}
