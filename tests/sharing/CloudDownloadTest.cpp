// Saving a hosted capture: the transfer, its checks and the placement of the file.
#include "CloudFixture.h"

#include "library/CancellableTask.h"
#include "library/CancellationError.h"
#include "sharing/CloudDownload.h"
#include "sharing/CloudDownloadDelegate.h"
#include "support/Eventually.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace vesk::test {
namespace {

// Saves a hosted capture from a fake local service and checks what ends up on disk. The transfer
// tests script an answer, start a download of the record with id 42 through the client, wait for
// its end, and then look at the destination, the error code and the requests the service saw. Two
// parts are also driven below the client: the transfer delegate runs alone to find its byte cap,
// and the placing step gets files the test wrote itself. A failed or cancelled save is expected to
// leave the destination as it was and no temporary file behind.
const QByteArray pngHead = QByteArray::fromHex("89504E470D0A1A0A");

// The filler byte depends on its position, so a dropped, doubled or shifted piece shows up when
// the files are compared. The pattern repeats after 251 bytes, which does not line up with
// power-of-two buffer sizes. A size below 8 still returns the whole 8-byte signature.
QByteArray pngBytes(qsizetype size)
{
    QByteArray bytes = pngHead;
    while (bytes.size() < size) bytes += char(bytes.size() % 251);
    return bytes;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A failed ASSERT returns from this helper alone; the calling test is marked as failed but
    // runs on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// A missing or unreadable file gives the same empty array as an empty one, so callers compare
// against content that is not empty.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class CloudDownloadTest : public CloudFixture {
protected:
    CloudCapture capture(qint64 size, const QString& mime = QStringLiteral("image/png")) const
    {
        // The id is the one filePath() asks for, so the record and the scripted answer always
        // meet.
        const QString id = FakeCloudService::captureID(42);
        return CloudCapture{id, QStringLiteral("Shot"), mime, size, 1, QUrl(service.origin().toString() + "/s/" + id)};
    }

    QString filePath() const { return QStringLiteral("/v1/captures/") + FakeCloudService::captureID(42) + QStringLiteral("/file"); }

    void serve(const QByteArray& body, const QByteArray& mime = "image/png", int status = 200)
    {
        FakeCloudService::Answer answer;
        answer.status = status;
        answer.headers = {{"Content-Type", mime}};
        answer.body = body;
        service.answer("GET", filePath(), answer);
    }

    // Nothing of a download is left in the temporary directory or beside the destination.
    void expectNoLeftovers() const
    {
        EXPECT_TRUE(QDir::temp().entryList({QStringLiteral("Vesk-download-*")}, QDir::AllEntries | QDir::Hidden).isEmpty());
        // The temporary name beside the destination starts with a dot, and QDir leaves such
        // entries out unless Hidden is given.
        EXPECT_TRUE(QDir(folder.path()).entryList({QStringLiteral(".vesk-download-*")}, QDir::AllEntries | QDir::Hidden).isEmpty());
    }

    QTemporaryDir folder;
    // Initialised from folder, so it has to stay declared after it.
    const QString destination = folder.filePath(QStringLiteral("saved.png"));
};

TEST_F(CloudDownloadTest, ACheckedFileReplacesTheDestinationWithOwnerOnlyAccess)
{
    // 400,000 bytes is above the 262,144 floor of the transfer cap, so here the record's own size
    // is the cap.
    const QByteArray bytes = pngBytes(400000);
    // The parameter after the media type must not count as a mismatch with the record's plain
    // image/png.
    serve(bytes, "image/png; charset=binary");
    writeFile(destination, "old");
    QList<double> progress;
    const CloudAPI::Progress report = [&](double fraction) { progress.append(fraction); };
    awaitTask(api.download(capture(bytes.size()), key, QUrl::fromLocalFile(destination), report));

    EXPECT_EQ(readFile(destination), bytes);
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(destination).constData(), &info), 0);
    // The mask drops the file type bits, leaving the permissions: read and write for the owner,
    // nothing for group or others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_GE(progress.size(), 2);
    EXPECT_EQ(progress.last(), 1.0);
    // The loop stops one short of the last report. While the transfer runs, progress stays at 0.98
    // or below; 1.0 is kept for the end, so a full bar means the file is in place.
    for (qsizetype i = 0; i + 1 < progress.size(); ++i) EXPECT_LE(progress[i], 0.98);
    ASSERT_EQ(service.requests().size(), 1);
    EXPECT_EQ(service.requests()[0].headers.value("accept"), "image/png");
    // An encoded body would have another length than the record states, and the size check counts
    // the bytes received.
    EXPECT_EQ(service.requests()[0].headers.value("accept-encoding"), "identity");
    EXPECT_EQ(service.requests()[0].headers.value("authorization"), "Bearer " + key.toUtf8());
    expectNoLeftovers();
}

TEST_F(CloudDownloadTest, AFileThatFailsItsChecksLeavesTheDestinationAsItWas)
{
    const QByteArray old = "the file the user had before";
    // In each case one thing disagrees with the record. The JPEG body is 4 + 96 = 100 bytes under
    // the right media type, so its signature alone can be the reason for the refusal.
    struct Case {
        const char* name;
        QByteArray body;
        QByteArray mime;
        qint64 recordSize;
    };
    const Case cases[] = {
        {"JPEG bytes for a PNG record", QByteArray::fromHex("FFD8FFE0") + QByteArray(96, 'j'), "image/png", 100},
        {"another media type answered", pngBytes(100), "image/jpeg", 100},
        {"one byte short of the record", pngBytes(99), "image/png", 100},
        {"one byte more than the record", pngBytes(101), "image/png", 100},
    };
    for (const Case& c : cases) {
        service.clear();
        serve(c.body, c.mime);
        // Written anew in each round, so a case that wrongly replaced the file cannot affect the
        // next one.
        writeFile(destination, old);
        EXPECT_EQ(failureOf(api.download(capture(c.recordSize), key, QUrl::fromLocalFile(destination), {})),
                  QStringLiteral("invalid_response"))
            << c.name;
        EXPECT_EQ(readFile(destination), old) << c.name;
        expectNoLeftovers();
    }
}

TEST_F(CloudDownloadTest, FailedAnswersAreJudgedFromTheirBody)
{
    // An error code in a JSON body wins over the status. Without such a body the code is built
    // from the status, so the empty 404 below becomes http_404.
    serve(R"({"error":"not_found","message":"This capture was deleted."})", "application/json", 404);
    EXPECT_EQ(failureOf(api.download(capture(100), key, QUrl::fromLocalFile(destination), {})), QStringLiteral("not_found"));
    service.clear();
    serve(QByteArray(), "text/plain", 404);
    EXPECT_EQ(failureOf(api.download(capture(100), key, QUrl::fromLocalFile(destination), {})), QStringLiteral("http_404"));
    service.clear();
    FakeCloudService::Answer moved;
    moved.status = 302;
    moved.headers = {{"Location", "{origin}/elsewhere"}};
    service.answer("GET", filePath(), moved);
    EXPECT_EQ(failureOf(api.download(capture(100), key, QUrl::fromLocalFile(destination), {})), QStringLiteral("http_302"));
    // One request in all: the redirect was reported as a failure and its Location was not
    // followed.
    EXPECT_EQ(service.requests().size(), 1);
    EXPECT_FALSE(QFile::exists(destination));
    expectNoLeftovers();
}

TEST_F(CloudDownloadTest, InvalidRecordsAreRefusedWithoutARequest)
{
    CloudCapture upper = capture(100);
    // toUpper() leaves digits alone, so zeros are turned into letters too: an id such as 0042
    // would become AA42 and certainly differ from a lowercase one.
    upper.id = upper.id.toUpper().replace(QLatin1Char('0'), QLatin1Char('A'));
    const QUrl target = QUrl::fromLocalFile(destination);
    EXPECT_EQ(failureOf(api.download(upper, key, target, {})), QStringLiteral("invalid_response"));
    // A size of 11 bytes is refused from the record alone, before the service is asked.
    EXPECT_EQ(failureOf(api.download(capture(11), key, target, {})), QStringLiteral("invalid_response"));
    EXPECT_EQ(failureOf(api.download(capture(100, QStringLiteral("image/webp")), key, target, {})), QStringLiteral("invalid_response"));
    // The target has to be a local file; the record itself is valid here.
    EXPECT_EQ(failureOf(api.download(capture(100), key, QUrl(QStringLiteral("https://example.com/x.png")), {})),
              QStringLiteral("invalid_response"));
    EXPECT_TRUE(service.requests().isEmpty());
}

TEST_F(CloudDownloadTest, TheTransferIsCutOffOnceItPassesTheCap)
{
    // The cap is the larger of the record's size and 262,144 bytes.
    for (const qint64 sent : {qint64(262144), qint64(262145)}) {
        service.clear();
        serve(QByteArray(sent, 'x'));
        // The record size of 1000 is below the floor, so the cap is 262,144: the first round just
        // fits and the second is one byte over. The delegate does not look at the content, which
        // is why plain x bytes pass.
        CloudDownloadDelegate delegate(1000, {});
        QNetworkRequest request(QUrl(service.origin().toString() + filePath()));
        const bool cut = sent > 262144;
        try {
            const auto outcome = awaitTask(delegate.run(request, trusting(), nullptr));
            EXPECT_FALSE(cut);
            // The size is read before cleanup(), which removes the directory holding the file.
            EXPECT_EQ(QFileInfo(outcome.file).size(), sent);
        } catch (const CloudError& error) {
            EXPECT_TRUE(cut);
            EXPECT_EQ(error.code(), QStringLiteral("invalid_response"));
        }
        // Tells the cut-off apart from the other causes that share the invalid_response code.
        EXPECT_EQ(delegate.exceeded(), cut);
        delegate.cleanup();
        EXPECT_FALSE(QFile::exists(delegate.directory()));
    }
}

TEST_F(CloudDownloadTest, CancellingWhileBytesArriveLeavesNothingBehind)
{
    FakeCloudService::Answer slow;
    slow.headers = {{"Content-Type", "image/png"}};
    slow.body = pngBytes(100000);
    slow.hold = true;
    // 5,000 of 100,000 bytes arrive and then the answer stalls, so the download cannot finish
    // before it is cancelled.
    slow.sendBeforeHold = 5000;
    service.answer("GET", filePath(), slow);
    writeFile(destination, "old");

    CancellableTask task;
    double seen = 0;
    bool cancelled = false;
    const CloudAPI::Progress report = [&](double fraction) { seen = fraction; };
    // The lambda is a coroutine, and its captures live in the closure object, not in the coroutine
    // frame. Keeping it in a named variable lets them outlive the suspension; a temporary would
    // leave them dangling.
    auto run = [&]() -> QCoro::Task<> {
        try {
            QCoro::Task<> downloading = api.download(capture(100000), key, QUrl::fromLocalFile(destination), report, &task);
            co_await std::move(downloading);
        } catch (const CancellationError&) {
            cancelled = true;
        }
    };
    QCoro::Task<> running = run();
    // Progress above zero shows that bytes have arrived, so the cancel hits a transfer under way
    // and not one that has yet to start.
    ASSERT_TRUE(eventually([&] { return seen > 0; }));
    task.cancel();
    ASSERT_TRUE(eventually([&] { return cancelled; }));
    EXPECT_EQ(readFile(destination), "old");
    expectNoLeftovers();
}

TEST_F(CloudDownloadTest, PlacingRefusesFilesUnlikeTheirRecord)
{
    const QString source = folder.filePath(QStringLiteral("capture"));
    // True only if placing threw invalid_response and the old destination survived. The sizes
    // passed below match the bytes written, so the content is what gets refused.
    const auto refused = [&](const QByteArray& bytes, const QString& mime, qint64 size) {
        writeFile(source, bytes);
        writeFile(destination, "old");
        CloudCapture record = capture(size, mime);
        try {
            CloudDownload::publish(QUrl::fromLocalFile(source), QUrl::fromLocalFile(destination), record);
        } catch (const CloudError& error) {
            return readFile(destination) == "old" && error.code() == QLatin1String("invalid_response");
        }
        return false;
    };
    // Twenty bytes: a 4-byte length, ftypisom and 8 zeros. The explicit count of 4 keeps the
    // leading zeros, and the literal is split because the f of ftyp would otherwise be read as
    // part of the hex escape.
    const QByteArray mp4 = QByteArray("\0\0\0\x18", 4) + "ftypisom" + QByteArray(8, '\0');
    EXPECT_TRUE(refused(QByteArray("GIF88a") + QByteArray(20, 'g'), QStringLiteral("image/gif"), 26));
    // Eleven bytes end inside the brand, after "iso": the ftyp mark is there but the head is
    // incomplete.
    EXPECT_TRUE(refused(mp4.left(11), QStringLiteral("video/mp4"), 11));
    EXPECT_TRUE(refused(QByteArray("\0\0\0\x18moov", 8) + QByteArray(8, '\0'), QStringLiteral("video/mp4"), 16));
    EXPECT_TRUE(refused(QByteArray::fromHex("FFD8FF") + QByteArray(20, 'j'), QStringLiteral("image/png"), 23));

    writeFile(source, mp4);
    CloudDownload::publish(QUrl::fromLocalFile(source), QUrl::fromLocalFile(destination), capture(mp4.size(), QStringLiteral("video/mp4")));
    EXPECT_EQ(readFile(destination), mp4);
    writeFile(source, QByteArray("GIF89a") + QByteArray(20, 'g'));
    CloudDownload::publish(QUrl::fromLocalFile(source), QUrl::fromLocalFile(destination), capture(26, QStringLiteral("image/gif")));
    EXPECT_EQ(readFile(destination).left(6), "GIF89a");
    expectNoLeftovers();
}

TEST_F(CloudDownloadTest, PlacingRefusesTheDownloadedFileItselfAsDestination)
{
    const QString source = folder.filePath(QStringLiteral("capture"));
    const QByteArray bytes = pngBytes(100);
    writeFile(source, bytes);
    const QString link = folder.filePath(QStringLiteral("link.png"));
    ASSERT_TRUE(QFile::link(source, link));
    // The second target is a symbolic link to the source, so comparing the two paths as text would
    // not find the match.
    for (const QString& target : {source, link}) {
        try {
            CloudDownload::publish(QUrl::fromLocalFile(source), QUrl::fromLocalFile(target), capture(100));
            ADD_FAILURE() << "placed over its own source: " << target.toStdString();
        } catch (const CloudError& error) {
            EXPECT_EQ(error.code(), QStringLiteral("invalid_response"));
        }
    }
    EXPECT_EQ(readFile(source), bytes);
}

TEST(CloudDownloadNameTest, DefaultNamesAreSafeFileNames)
{
    const auto name = [](const QString& title, const char* mime) {
        return CloudDownload::filename(CloudCapture{QString(), title, QString::fromLatin1(mime), 100, 0, QUrl()});
    };
    struct Case {
        QString title;
        const char* mime;
        QString expected;
    };
    // The last path component is kept, and control and direction marks are dropped. The media
    // type's extension is added unless the title already ends in it in any case, so Shot.PNG stays
    // while photo.jpeg gains .jpg. A title with nothing usable left gets the fallback name, and an
    // unknown type gets .dat. The limit of 120 counts code points and leaves out the extension:
    // 130 emoji are cut to 120, which are 240 UTF-16 units, and none is split in half.
    const Case cases[] = {
        {QStringLiteral("Meeting: notes"), "image/png", QStringLiteral("Meeting notes.png")},
        {QStringLiteral("Shot.PNG"), "image/png", QStringLiteral("Shot.PNG")},
        {QStringLiteral("photo.jpeg"), "image/jpeg", QStringLiteral("photo.jpeg.jpg")},
        {QStringLiteral("clip.gif"), "video/mp4", QStringLiteral("clip.gif.mp4")},
        {QStringLiteral("../../home/user/.bashrc"), "image/png", QStringLiteral(".bashrc.png")},
        {QStringLiteral("folder/name/"), "image/gif", QStringLiteral("name.gif")},
        {QStringLiteral("   "), "image/png", QStringLiteral("Vesk capture.png")},
        {QStringLiteral(".."), "image/png", QStringLiteral("Vesk capture.png")},
        {QStringLiteral("/"), "image/png", QStringLiteral("Vesk capture.png")},
        {QStringLiteral("a\tb\u200Ec\u0007"), "image/png", QStringLiteral("abc.png")},
        {QStringLiteral("data"), "application/pdf", QStringLiteral("data.dat")},
        {QString(200, QLatin1Char('x')), "image/png", QString(120, QLatin1Char('x')) + QStringLiteral(".png")},
        {QString::fromUcs4(std::u32string(130, U'😀').c_str(), 130), "image/png",
         QString::fromUcs4(std::u32string(120, U'😀').c_str(), 120) + QStringLiteral(".png")},
    };
    for (const Case& c : cases) EXPECT_EQ(name(c.title, c.mime), c.expected) << c.title.toStdString();
}

} // namespace
} // namespace vesk::test
