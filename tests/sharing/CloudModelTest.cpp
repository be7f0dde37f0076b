// The sharing model against the fake service and an in-memory keyring.
#include "CloudFixture.h"

#include "library/CaptureItem.h"
#include "library/ImageTools.h"
#include "platform/media/Asset.h"
#include "platform/media/FrameSource.h"
#include "recording/capture/RecordingPointerStore.h"
#include "recording/edit/RecordingProjectStore.h"
#include "sharing/CloudModel.h"
#include "support/Eventually.h"
#include "support/InMemoryCredentialStore.h"
#include "support/MediaFixture.h"
#include "support/PointerTrackFixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace vesk::test {
namespace {

// Runs the sharing model through connecting, listing, deleting, uploading and downloading, with a
// fake service and an in-memory keyring behind it. A test scripts the answers, calls the model,
// waits for the returned task or the one the model keeps, and then reads the model's state, the
// recorded links and sentences, and the requests sent. Many tests first connect with two listed
// captures and clear the service, so that their own requests count from zero. The recording tests
// go further and decode the file the service received, to see whether saved edits and the cursor
// were rendered into it.
const QByteArray accountJson = R"({"usedBytes":10,"quotaBytes":100,"month":"2026-12","limits":{"storageBytes":100,"fileBytes":50,)"
                               R"("monthlyUploads":1,"monthlyUploadBytes":2,"monthlyRequests":3,"monthlyDownloadBytes":4}})";
const QString upToDate = QStringLiteral("Up to date. Upload only the captures you choose.");
const QString disconnected = QStringLiteral("Disconnected on this computer. Existing share links are unchanged.");

class CloudModelTest : public CloudFixture {
protected:
    CloudKeychain keychain() const
    {
        // Filed under the service's address, which storedKey() and the tests that put a key in
        // beforehand have to use as well.
        return CloudKeychain(service.origin().toString(), QStringLiteral("app.vesk.mac.cloud"), QStringLiteral("Vesk Cloud access key"),
                             QStringLiteral("cloud access key"), store);
    }

    // Reads the store directly, past the model; no item gives nullopt, which differs from an item
    // with an empty secret.
    std::optional<QByteArray> storedKey() const
    {
        const auto item = store->item(QStringLiteral("app.vesk.mac.cloud"), service.origin().toString());
        return item ? std::optional<QByteArray>(item->secret) : std::nullopt;
    }

    // Has to equal, field by field, what the model reads from the fake service's JSON for the same
    // number, since the tests compare whole records.
    CloudCapture listed(int n) const
    {
        const QString id = FakeCloudService::captureID(n);
        return CloudCapture{id, QStringLiteral("Capture %1").arg(id), QStringLiteral("image/png"), 1000, 1700000000,
                            QUrl(service.origin().toString() + QStringLiteral("/s/") + id)};
    }

    // The text in rest goes in after the list but inside the object; this is how a page gets its
    // nextCursor.
    QByteArray pageOf(std::initializer_list<int> numbers, const QByteArray& rest = {}) const
    {
        QList<QByteArray> records;
        for (int n : numbers) records.append(service.captureJson(FakeCloudService::captureID(n)));
        return page(records, rest);
    }

    void connectWithTwoCaptures()
    {
        service.answerJson("GET", QStringLiteral("/v1/account"), accountJson);
        service.answerJson("GET", QStringLiteral("/v1/captures"), pageOf({1, 2}), 200, 1);
        awaitTask(model.connect(key));
        // Sharing needs both a connection and a loaded account, so this proves that the refresh
        // after connecting went through too.
        ASSERT_TRUE(model.canShare()) << model.message().toStdString();
        // Drops the answers and requests of the connection, so a test can take requests()[0] as
        // its own first one.
        service.clear();
    }

    std::shared_ptr<InMemoryCredentialStore> store = std::make_shared<InMemoryCredentialStore>();
    QList<QUrl> copied;
    QStringList announced;
    // Declared last on purpose: its callbacks write to copied and announced and its keychain uses
    // store, so those must be built before the model and destroyed after it.
    CloudModel model{std::make_unique<CloudAPI>(service.origin(), trusting()), keychain(), [this](const QUrl& link) { copied.append(link); },
                     [this](const QString& sentence) { announced.append(sentence); }};
};

TEST_F(CloudModelTest, WithoutAClientNothingHappens)
{
    CloudModel unavailable(nullptr, keychain(), [this](const QUrl& link) { copied.append(link); }, {});
    // A key is waiting in the store, so restore() would have something to take up if there were a
    // client.
    store->put(QStringLiteral("app.vesk.mac.cloud"), service.origin().toString(), {QStringLiteral("l"), "stored"});
    const QString sentence = QStringLiteral("Cannot connect to Vesk Cloud. Your captures remain on your computer.");
    EXPECT_EQ(unavailable.message(), sentence);
    awaitTask(unavailable.restore());
    awaitTask(unavailable.connect(key));
    awaitTask(unavailable.refresh(false));
    awaitTask(unavailable.remove(listed(1)));
    unavailable.download(listed(1), QUrl::fromLocalFile(QStringLiteral("/tmp/x.png")));
    EXPECT_FALSE(unavailable.connected());
    EXPECT_EQ(unavailable.downloadTask, nullptr);
    EXPECT_EQ(unavailable.message(), sentence);
    EXPECT_TRUE(service.requests().isEmpty());
}

TEST_F(CloudModelTest, AKeyIsStoredOnlyOnceTheServiceAcceptsIt)
{
    // Used for one request; the second attempt further down gets the accepting answer.
    service.answerJson("GET", QStringLiteral("/v1/account"), R"({"error":"unauthorized","message":"This key is not valid."})", 401, 1);
    awaitTask(model.connect(QStringLiteral("wrong")));
    EXPECT_EQ(model.message(), QStringLiteral("This key is not valid."));
    EXPECT_FALSE(model.connected());
    EXPECT_FALSE(model.loading());
    // The refused key must not reach the keyring, or the next start would take it up again.
    EXPECT_EQ(storedKey(), std::nullopt);

    service.answerJson("GET", QStringLiteral("/v1/account"), accountJson);
    service.answerJson("GET", QStringLiteral("/v1/captures"), pageOf({1, 2}));
    awaitTask(model.connect(key));
    EXPECT_TRUE(model.canShare());
    EXPECT_EQ(model.captures(), (QList<CloudCapture>{listed(1), listed(2)}));
    EXPECT_EQ(model.message(), upToDate);
    EXPECT_EQ(storedKey(), key.toUtf8());
    EXPECT_EQ(service.requests().last().headers.value("authorization"), "Bearer " + key.toUtf8());
}

TEST_F(CloudModelTest, RestoreTakesUpTheStoredKeyOncePerProcess)
{
    store->put(QStringLiteral("app.vesk.mac.cloud"), service.origin().toString(), {QStringLiteral("l"), key.toUtf8()});
    service.answerJson("GET", QStringLiteral("/v1/account"), R"({"error":"revoked","message":"Connect again."})", 401);
    awaitTask(model.restore());
    // Connected before the service answered; the refused refresh leaves it so, without usage.
    EXPECT_TRUE(model.connected());
    // Connected alone is not enough for sharing: the account was never loaded, because its request
    // was refused.
    EXPECT_FALSE(model.canShare());
    EXPECT_EQ(model.message(), QStringLiteral("Connect again."));

    awaitTask(model.disconnect());
    EXPECT_EQ(storedKey(), std::nullopt);
    EXPECT_EQ(model.message(), disconnected);
    // The key is put back after the disconnect, so an empty store cannot be why the second
    // restore() does nothing. The model has already restored once and must neither connect nor
    // send a request.
    store->put(QStringLiteral("app.vesk.mac.cloud"), service.origin().toString(), {QStringLiteral("l"), key.toUtf8()});
    const qsizetype sent = service.requests().size();
    awaitTask(model.restore());
    EXPECT_FALSE(model.connected());
    EXPECT_EQ(service.requests().size(), sent);
}

TEST_F(CloudModelTest, PagingEndsWhenTheServiceSendsBackTheSameCursor)
{
    // The quotes belong to the JSON string, since the text is pasted into the page as it is.
    const QByteArray cursor = "\"5." + FakeCloudService::captureID(2).toUtf8() + "\"";
    service.answerJson("GET", QStringLiteral("/v1/account"), accountJson);
    service.answerJson("GET", QStringLiteral("/v1/captures"), pageOf({1, 2}, ",\"nextCursor\":" + cursor), 200, 1);
    // Each page is given out once, so the second listing gets this one. It repeats capture 2 and
    // the cursor: the overlap must be merged, giving 1, 2, 3, and a cursor equal to the one just
    // used must end the paging, or loading more would go on forever.
    service.answerJson("GET", QStringLiteral("/v1/captures"), pageOf({2, 3}, ",\"nextCursor\":" + cursor), 200, 1);
    awaitTask(model.connect(key));
    ASSERT_TRUE(model.nextCursor().has_value());
    awaitTask(model.refresh(true));
    EXPECT_EQ(model.captures(), (QList<CloudCapture>{listed(1), listed(2), listed(3)}));
    EXPECT_EQ(model.nextCursor(), std::nullopt);
    const qsizetype sent = service.requests().size();
    // Without a cursor there is no next page, so the call returns without a request.
    awaitTask(model.refresh(true));
    EXPECT_EQ(service.requests().size(), sent);
    EXPECT_FALSE(model.loading());
}

TEST_F(CloudModelTest, ResultsArrivingAfterADisconnectChangeNothing)
{
    const auto delayed = [&](const QByteArray& method, const QString& path, const QByteArray& body, int status) {
        FakeCloudService::Answer late;
        late.status = status;
        late.headers = {{"Content-Type", "application/json"}};
        late.body = body;
        // Long enough for the disconnect to happen while the request is still open.
        late.delayMs = 300;
        service.answer(method, path, late);
    };
    const QString newKey = QStringLiteral("key-new");
    // Stored as functions and not as tasks, because a task starts as soon as it is made and each
    // one needs a fresh connection first.
    const std::function<QCoro::Task<>()> operations[] = {
        [&] { return model.refresh(false); },
        [&] { return model.connect(newKey); },
        [&] { return model.remove(listed(1)); },
    };
    for (const auto& operation : operations) {
        connectWithTwoCaptures();
        // All three requests are scripted in every round, though one operation does not use them
        // all; the clear at the end drops the rest.
        delayed("GET", QStringLiteral("/v1/account"), accountJson, 200);
        delayed("GET", QStringLiteral("/v1/captures"), pageOf({7}), 200);
        delayed("DELETE", QStringLiteral("/v1/captures/") + FakeCloudService::captureID(1), {}, 204);
        QCoro::Task<> running = operation();
        // The operation has already run up to its first wait, so it is under way before the
        // disconnect begins.
        ASSERT_TRUE(model.loading());
        awaitTask(model.disconnect());
        // Waited for after the disconnect, so the late answers have been handled by the time the
        // state is checked.
        awaitTask(std::move(running));
        EXPECT_FALSE(model.connected());
        EXPECT_FALSE(model.loading());
        EXPECT_EQ(model.account(), std::nullopt);
        EXPECT_TRUE(model.captures().isEmpty());
        EXPECT_EQ(model.message(), disconnected);
        // For the connect with the new key this matters most: the service accepts it late, and it
        // must not be stored after the user has disconnected.
        EXPECT_EQ(storedKey(), std::nullopt);
        service.clear();
    }
}

TEST_F(CloudModelTest, DeletingRewritesTheUploadStatesThatCarriedItsLink)
{
    connectWithTwoCaptures();
    const QUuid first = QUuid::createUuid();
    const QUuid second = QUuid::createUuid();
    const QUuid third = QUuid::createUuid();
    // The controls: one state links to another capture and one has no link at all. Both must come
    // out unchanged, so the match has to be on the link of the deleted capture.
    const CloudUploadState other{QUuid::createUuid(), QStringLiteral("B"), QStringLiteral("Share link copied."), 1, false, listed(2).shareURL};
    const CloudUploadState linkless{QUuid::createUuid(), QStringLiteral("C"), QStringLiteral("Upload failed."), 0, false, std::nullopt};
    model.setUpload(first, {QUuid::createUuid(), QStringLiteral("A"), QStringLiteral("Share link copied."), 1, false, listed(1).shareURL});
    model.setUpload(second, other);
    model.setUpload(third, linkless);
    FakeCloudService::Answer removed;
    removed.status = 204;
    service.answer("DELETE", QStringLiteral("/v1/captures/") + FakeCloudService::captureID(1), removed);
    // Deleting changes the usage, so the account is asked for again. No listing is scripted: the
    // shorter list comes from the model dropping the record itself.
    service.answerJson("GET", QStringLiteral("/v1/account"), accountJson);

    awaitTask(model.remove(listed(1)));
    EXPECT_EQ(model.captures(), QList<CloudCapture>{listed(2)});
    const CloudUploadState& rewritten = model.uploads().at(first);
    EXPECT_EQ(rewritten.title, QStringLiteral("Capture"));
    EXPECT_EQ(rewritten.message, QStringLiteral("Share deleted. Your local capture is unchanged."));
    EXPECT_EQ(rewritten.link, std::nullopt);
    EXPECT_EQ(model.uploads().at(second), other);
    EXPECT_EQ(model.uploads().at(third), linkless);
    EXPECT_EQ(model.message(), QStringLiteral("Share deleted. Your local capture is unchanged."));
}

TEST_F(CloudModelTest, CopyingNeedsAConnectedAccount)
{
    // Not connected yet, so the link must not reach the clipboard and the message says what to do
    // first.
    model.copy(listed(1).shareURL);
    EXPECT_TRUE(copied.isEmpty());
    EXPECT_EQ(model.message(), QStringLiteral("Connect to Vesk Cloud before copying a share link."));
    connectWithTwoCaptures();
    model.copy(listed(1).shareURL);
    EXPECT_EQ(copied, QList<QUrl>{listed(1).shareURL});
    EXPECT_EQ(model.message(), QStringLiteral("Share link copied."));
}

class CloudModelUploadTest : public CloudModelTest {
protected:
    static CaptureItem item(const QString& title)
    {
        CaptureItem made;
        made.id = QUuid::createUuid();
        made.title = title;
        return made;
    }

    // The same pixels on each call, so a test can encode the picture again and compare it with
    // what was sent.
    static QImage picture()
    {
        QImage image(64, 48, QImage::Format_ARGB32);
        image.fill(QColor(200, 40, 90));
        return image;
    }

    static bool noUploadFolders() { return QDir::temp().entryList({QStringLiteral("Vesk-upload-*")}, QDir::AllEntries).isEmpty(); }
};

TEST_F(CloudModelUploadTest, ASharedImageLeavesItsLinkOnTheClipboard)
{
    connectWithTwoCaptures();
    service.answer("POST", QStringLiteral("/v1/captures"), FakeCloudService::Answer{.status = 201, .receipt = true});
    service.answerJson("GET", QStringLiteral("/v1/account"), accountJson);
    service.answerJson("GET", QStringLiteral("/v1/captures"), pageOf({1, 2, 3}));
    const CaptureItem shot = item(QStringLiteral("Bug in the form"));
    model.share(picture(), shot);
    // Already there when share() returns, so the card has something to show before any work is
    // done.
    ASSERT_EQ(model.uploads().at(shot.id).message, QStringLiteral("Preparing your capture…"));
    // Taken before the wait, since the model removes the entry once the upload ends.
    const auto task = model.tasks.at(shot.id);
    awaitTask(task->ended());

    const CloudUploadState& done = model.uploads().at(shot.id);
    ASSERT_TRUE(done.link.has_value()) << done.message.toStdString();
    EXPECT_EQ(done.message, QStringLiteral("Link copied. Anyone with this link can view the capture."));
    EXPECT_EQ(done.fraction, 1.0);
    EXPECT_FALSE(done.busy);
    EXPECT_EQ(copied, QList<QUrl>{*done.link});
    EXPECT_EQ(announced, QStringList{QStringLiteral("Share link copied.")});
    EXPECT_EQ(model.captures().size(), 3); // refreshed after the upload
    EXPECT_TRUE(model.tasks.empty());

    const auto& sent = service.requests()[0];
    EXPECT_EQ(sent.method, "POST");
    // The title travels in a header, so its spaces are percent-encoded.
    EXPECT_EQ(sent.headers.value("x-vesk-name"), "Bug%20in%20the%20form");
    // The hash of the received body is compared with a fresh encoding of the picture, which shows
    // that the whole PNG arrived unchanged.
    EXPECT_EQ(sent.bodySha256, QCryptographicHash::hash(ImageTools::png(picture()), QCryptographicHash::Sha256).toHex());
    EXPECT_TRUE(noUploadFolders());
}

TEST_F(CloudModelUploadTest, AFifthUploadIsRefusedAndCancelledOnesSaySo)
{
    connectWithTwoCaptures();
    FakeCloudService::Answer never;
    // The service takes the request and does not answer, which keeps the upload running until the
    // test ends it.
    never.hold = true;
    service.answer("POST", QStringLiteral("/v1/captures"), never);
    QList<CaptureItem> items;
    for (int i = 0; i < 5; ++i) items.append(item(QStringLiteral("Shot %1").arg(i)));
    for (int i = 0; i < 4; ++i) model.share(picture(), items[i]);
    // Waits until all four have reached the service, so the limit is tested against real uploads
    // and the later cancel meets requests already sent.
    ASSERT_TRUE(eventually([&] { return service.requests().size() == 4; }));

    model.share(picture(), items[4]);
    EXPECT_EQ(model.message(), QStringLiteral("Wait for a current upload to finish."));
    // The refusal is noted on the item as well as in the status line, but no task is made for it:
    // four remain.
    EXPECT_EQ(model.uploads().at(items[4].id).message, QStringLiteral("Wait for a current upload to finish."));
    EXPECT_FALSE(model.uploads().at(items[4].id).busy);
    // The operation id names one run of an upload. It stays the same, so sharing the item again
    // did not start it over.
    const QUuid running = model.uploads().at(items[0].id).operationID;
    model.share(picture(), items[0]); // already uploading: nothing changes
    EXPECT_EQ(model.uploads().at(items[0].id).operationID, running);
    EXPECT_EQ(model.tasks.size(), 4u);

    // With true the running uploads are cancelled, and the call returns when they have ended, so
    // their final states can be read at once.
    awaitTask(model.finishUploads(true));
    for (int i = 0; i < 4; ++i) {
        // The wording leaves the outcome open, because a cancelled request may already have been
        // completed by the service.
        EXPECT_EQ(model.uploads().at(items[i].id).message,
                  QStringLiteral("Upload cancelled. If it had already finished, it will appear in Vesk Cloud."));
    }
    EXPECT_TRUE(noUploadFolders());
}

TEST_F(CloudModelUploadTest, AServiceThatGoesAwayMidUploadSharedNothingAndTheStatusLineSaysSo)
{
    connectWithTwoCaptures();
    // Good for one upload, so the second one meets the answer that never comes.
    service.answer("POST", QStringLiteral("/v1/captures"), FakeCloudService::Answer{.status = 201, .receipt = true}, 1);
    service.answerJson("GET", QStringLiteral("/v1/account"), accountJson);
    service.answerJson("GET", QStringLiteral("/v1/captures"), pageOf({1, 2, 3}));
    const CaptureItem first = item(QStringLiteral("First"));
    model.share(picture(), first);
    awaitTask(model.tasks.at(first.id)->ended());
    ASSERT_EQ(announced, QStringList{QStringLiteral("Share link copied.")});

    FakeCloudService::Answer never;
    never.hold = true;
    service.answer("POST", QStringLiteral("/v1/captures"), never);
    const CaptureItem second = item(QStringLiteral("Second"));
    model.share(picture(), second);
    // The name is checked because the refresh after the first upload sends requests as well; a
    // mere count could be satisfied before the second upload has arrived.
    ASSERT_TRUE(eventually([&] { return !service.requests().isEmpty() && service.requests().last().headers.value("x-vesk-name") == "Second"; }));
    service.goAway();
    awaitTask(model.tasks.at(second.id)->ended());
    const QString said = model.uploads().at(second.id).message;
    // Only the end of the sentence is fixed here, as its start depends on how the connection
    // failed.
    EXPECT_TRUE(said.endsWith(QStringLiteral(". Nothing was shared; you can try the upload again."))) << said.toStdString();
    EXPECT_FALSE(model.uploads().at(second.id).busy);
    EXPECT_EQ(model.message(), said);
    // The whole list is compared, so the failure has to be announced once and after the earlier
    // success.
    EXPECT_EQ(announced, (QStringList{QStringLiteral("Share link copied."), said})) << "the status line kept the older success";
}

TEST_F(CloudModelUploadTest, ASentUploadShowsFinishingUntilTheServiceAnswers)
{
    connectWithTwoCaptures();
    FakeCloudService::Answer never;
    never.hold = true;
    service.answer("POST", QStringLiteral("/v1/captures"), never);
    const CaptureItem shot = item(QStringLiteral("Shot"));
    model.share(picture(), shot);
    // All bytes are out but no answer has come. The bar is full at 1.0 and the upload still counts
    // as busy, because there is no link yet.
    ASSERT_TRUE(eventually([&] { return model.uploads().at(shot.id).message == QStringLiteral("Finishing upload…"); }));
    EXPECT_EQ(model.uploads().at(shot.id).fraction, 1.0);
    EXPECT_TRUE(model.uploads().at(shot.id).busy);

    const auto task = model.tasks.at(shot.id);
    task->cancel();
    awaitTask(task->ended());
    EXPECT_FALSE(model.uploads().at(shot.id).busy);
    // A cancelled upload goes back to zero, so the card does not show a full bar for something
    // that was not shared.
    EXPECT_EQ(model.uploads().at(shot.id).fraction, 0.0);
    EXPECT_TRUE(model.tasks.empty());
    EXPECT_TRUE(noUploadFolders());
}

TEST_F(CloudModelUploadTest, UploadsNeedALoadedAccount)
{
    const CaptureItem shot = item(QStringLiteral("Shot"));
    model.share(picture(), shot);
    EXPECT_EQ(model.message(), QStringLiteral("Connect to Vesk Cloud before uploading."));
    // Unlike the upload refused for the limit of four, this one leaves no state on the item, just
    // the message.
    EXPECT_TRUE(model.uploads().empty());
    EXPECT_TRUE(model.tasks.empty());
}

// Library recordings as a person shares them from a card: the saved edits and the cursor file decide what
// is rendered, the render runs off the main thread, and the service receives the finished MP4.
class CloudModelRecordingTest : public CloudModelUploadTest {
protected:
    void SetUp() override
    {
        // At 30 frames a second, 300 frames last ten seconds.
        movie.frames = 300; // ten seconds, the length of the cursor track
        path = movie.write(folder.filePath(QStringLiteral("Recording.mp4")));
        // Kept to prove after each share that the library's file was read but not written.
        original = fileBytes(path);
        // The tests below open the received video, so the service has to keep the body itself; for
        // the pictures above its hash was enough.
        service.keptBodyBytes = 50'000'000;
    }

    static QByteArray fileBytes(const QString& file)
    {
        QFile read(file);
        return read.open(QIODevice::ReadOnly) ? read.readAll() : QByteArray();
    }

    CaptureItem recording() const
    {
        CaptureItem made = item(QStringLiteral("Take"));
        made.filename = QStringLiteral("Recording.mp4");
        made.isVideo = true;
        return made;
    }

    void writeCursor() const
    {
        QFile cursor(RecordingPointerStore::cursorPath(path));
        ASSERT_TRUE(cursor.open(QIODevice::WriteOnly));
        cursor.write(RecordingPointerStore::data(shortPointerTrack(), path));
    }

    // Shares the recording and waits for its end; the file the service received, kept in the folder.
    std::optional<QString> share()
    {
        service.answer("POST", QStringLiteral("/v1/captures"), FakeCloudService::Answer{.status = 201, .receipt = true});
        service.answerJson("GET", QStringLiteral("/v1/account"), accountJson);
        service.answerJson("GET", QStringLiteral("/v1/captures"), pageOf({1}));
        const CaptureItem take = recording();
        model.share(take, QUrl::fromLocalFile(path));
        // Asked for right after share(), while the entry still exists; it is gone when the upload
        // has ended.
        awaitTask(model.tasks.at(take.id)->ended());
        const CloudUploadState& done = model.uploads().at(take.id);
        EXPECT_TRUE(done.link.has_value()) << done.message.toStdString();
        EXPECT_TRUE(noWorkFolders());
        EXPECT_EQ(fileBytes(path), original) << "the library's recording is never changed";
        // Without an upload there is no body to look at, so the caller gets nullopt and fails with
        // its own message.
        if (service.requests().isEmpty() || service.requests()[0].method != "POST") return std::nullopt;
        const QString sent = folder.filePath(QStringLiteral("sent.mp4"));
        QFile file(sent);
        // Fewer bytes than the full body size means that the service kept just a part of it, and a
        // cut-off video would mislead the checks that follow. The file is closed when the function
        // returns, before the caller opens it.
        if (!file.open(QIODevice::WriteOnly) || file.write(service.requests()[0].body) != service.requests()[0].bodySize) return std::nullopt;
        return sent;
    }

    static bool noWorkFolders()
    {
        // Covers both working folders: the one of the upload and the one in which a recording is
        // rendered first.
        return QDir::temp().entryList({QStringLiteral("Vesk-upload-*"), QStringLiteral("Vesk-recording-share-*")}, QDir::AllEntries).isEmpty();
    }

    QTemporaryDir folder;
    MediaFixture movie;
    QString path;
    QByteArray original;
};

TEST_F(CloudModelRecordingTest, SavedEditsAndTheCursorFileShapeWhatIsSent)
{
    connectWithTwoCaptures();
    struct Case {
        const char* name;
        // A function, so that the files are written after the loop has removed those of the case
        // before.
        std::function<void()> arrange;
        double duration;
        int firstFrame;         // the index the first frame sent carries; -1 when framing hides it
        bool cursorDrawn;
        bool framed; // the picture sits on the mint background, away from the corners
    };
    RecordingEditProject framed;
    framed.options.enabled = true;
    // The padding leaves background around the picture, so the corner pixel checked below belongs
    // to the background.
    framed.options.padding = 0.15;
    // Trimmed in the editor without cutting the recording into clips: one clip over the whole recording.
    const double duration = media::Asset::probe(path).duration().seconds();
    RecordingEditProject selected;
    selected.edits = RecordingEdits(duration, 30, {RecordingEditSegment{QUuid::createUuid(), 0, duration}});
    // Seconds 2 to 3 of the recording: the result is one second long and starts at frame 2 × 30 =
    // 60. The single clip spans the whole recording, so the trimming can come from the selection
    // alone.
    selected.selection = RecordingEditSelection{2, 3};
    const Case cases[] = {
        {"untouched", [] {}, 10, 0, false, false},
        {"with its cursor file", [&] { writeCursor(); }, 10, 0, true, false},
        {"framed", [&] { RecordingProjectStore::save(framed, path); }, 10, -1, false, true},
        {"a saved selection without clips", [&] { RecordingProjectStore::save(selected, path); }, 1, 60, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both files belong to the recording and outlast a case; without removing them the cursor
        // or framing of one case would show up in the next.
        QFile::remove(RecordingPointerStore::cursorPath(path));
        QFile::remove(RecordingProjectStore::projectPath(path));
        c.arrange();
        service.clear();
        const std::optional<QString> sent = share();
        ASSERT_TRUE(sent);
        const media::Asset asset = media::Asset::probe(*sent);
        // Encoded lengths fall on frame borders; 0.05 seconds allows for one and a half frames.
        EXPECT_NEAR(asset.duration().seconds(), c.duration, 0.05);
        media::FrameSource frames(asset);
        const QImage first = frames.frame(media::Time::zero()).image.convertToFormat(QImage::Format_RGB32);
        if (c.firstFrame >= 0) {
            // Reads the frame number back out of the picture itself, which shows where the sent
            // video starts. One frame of difference is tolerated.
            EXPECT_NEAR(MediaFixture::indexOf(first), c.firstFrame, 1);
        }
        // The fixture's pictures start with a red mark in their top-left corner.
        const QColor corner = first.pixelColor(2, 2);
        // Mint has clearly more green than red, while the fixture's red mark has not, so this one
        // pixel tells a framed picture from a bare one.
        EXPECT_EQ(corner.green() > corner.red() + 20, c.framed) << corner.name().toStdString();
        // The cursor is drawn over the top half of the picture, where the fixture's pictures are plain.
        const QImage atCursor = frames.frame(media::Time::fromSeconds(1, 600)).image.convertToFormat(QImage::Format_RGB32);
        // Second 1 at 30 frames a second is frame 30. In the trimmed case the sent frame is a
        // later one, but the area compared below is plain, so the frame number makes no difference
        // there.
        const QImage plain = MediaFixture::picture(30, movie.size).convertToFormat(QImage::Format_RGB32);
        int changed = 0;
        for (int y = 0; y < movie.size.height() / 2; ++y) {
            // Starts at 16 to pass over the mark in the left corner, and the loop above stops at
            // half the height.
            for (int x = 16; x < movie.size.width(); ++x) {
                const QColor a = atCursor.pixelColor(x, y);
                const QColor b = plain.pixelColor(x, y);
                // The three channel differences are added up, to at most 765. The threshold of 120
                // lets small shifts from video encoding pass and still catches a drawn cursor.
                if (std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) > 120) ++changed;
            }
        }
        // Framing moves and shrinks the picture, so comparing it pixel by pixel with the plain one
        // says nothing about the cursor.
        if (c.framed) continue;
        if (c.cursorDrawn) {
            EXPECT_GT(changed, 20);
        } else {
            // Not zero, because a few pixels may still differ strongly after encoding.
            EXPECT_LT(changed, 20);
        }
    }
}

TEST_F(CloudModelRecordingTest, AStopDuringTheRenderSendsNothingAndLeavesNothingBehind)
{
    connectWithTwoCaptures();
    RecordingEditProject framed;
    // Framing and the cursor together make sure that there is something to render, so the cancel
    // has a render to interrupt.
    framed.options.enabled = true;
    RecordingProjectStore::save(framed, path);
    writeCursor();
    const CaptureItem take = recording();
    model.share(take, QUrl::fromLocalFile(path));
    const auto task = model.tasks.at(take.id);
    // The render's private folder is there from the copy of the recording to the end of the render.
    ASSERT_TRUE(eventually([] { return !QDir::temp().entryList({QStringLiteral("Vesk-recording-share-*")}, QDir::Dirs).isEmpty(); }));
    task->cancel();
    awaitTask(task->ended());

    const CloudUploadState& stopped = model.uploads().at(take.id);
    EXPECT_FALSE(stopped.busy);
    EXPECT_FALSE(stopped.link.has_value());
    // The same sentence as for an upload cancelled after sending, although here the service has
    // received nothing.
    EXPECT_EQ(stopped.message, QStringLiteral("Upload cancelled. If it had already finished, it will appear in Vesk Cloud."));
    EXPECT_TRUE(service.requests().isEmpty()) << "nothing was sent";
    EXPECT_TRUE(noWorkFolders());
    EXPECT_EQ(fileBytes(path), original);
    EXPECT_TRUE(model.tasks.empty());
}

class CloudModelDownloadTest : public CloudModelTest {
protected:
    QString filePath(int n) const { return QStringLiteral("/v1/captures/%1/file").arg(FakeCloudService::captureID(n)); }
    QTemporaryDir folder;
    const QString destination = folder.filePath(QStringLiteral("copy.png"));
};

TEST_F(CloudModelDownloadTest, ASavedCopyKeepsItsSentenceAfterTheRefresh)
{
    connectWithTwoCaptures();
    QByteArray bytes = QByteArray::fromHex("89504E470D0A1A0A");
    // Filled up to 1,000 bytes, the size in listed(1). Together with the PNG signature this lets
    // the file pass the checks of the download.
    bytes += QByteArray(1000 - bytes.size(), 'p');
    FakeCloudService::Answer file;
    file.headers = {{"Content-Type", "image/png"}};
    file.body = bytes;
    service.answer("GET", filePath(1), file);
    service.answerJson("GET", QStringLiteral("/v1/account"), accountJson);
    service.answerJson("GET", QStringLiteral("/v1/captures"), pageOf({1, 2}));

    model.download(listed(1), QUrl::fromLocalFile(destination));
    ASSERT_NE(model.downloadTask, nullptr);
    EXPECT_EQ(model.message(), QStringLiteral("Downloading %1…").arg(listed(1).name));
    // Kept here because the model clears its own pointer when the download ends.
    const auto task = model.downloadTask;
    awaitTask(task->ended());
    // The refresh that follows a download would normally end with the "Up to date" sentence; the
    // news about the saved file must not be overwritten by it.
    EXPECT_EQ(model.message(), QStringLiteral("Saved a copy of %1. The hosted capture is unchanged.").arg(listed(1).name));
    EXPECT_EQ(model.downloadTask, nullptr);
    EXPECT_EQ(model.downloadingID(), std::nullopt);
    // The progress stays full after the end, while the task and the id are reset.
    EXPECT_EQ(model.downloadProgress(), 1.0);
    ASSERT_EQ(service.requests().size(), 3); // the file, then the refresh
    QFile saved(destination);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), bytes);
}

TEST_F(CloudModelDownloadTest, WhileADownloadRunsItsCaptureStaysAndConnectWaits)
{
    connectWithTwoCaptures();
    FakeCloudService::Answer slow;
    slow.headers = {{"Content-Type", "image/png"}};
    slow.body = QByteArray::fromHex("89504E470D0A1A0A") + QByteArray(992, 'p');
    slow.hold = true;
    // 100 of 1,000 bytes arrive, enough for progress above zero, and the rest is held back so that
    // the download stays open.
    slow.sendBeforeHold = 100;
    service.answer("GET", filePath(1), slow);
    model.download(listed(1), QUrl::fromLocalFile(destination));
    ASSERT_TRUE(eventually([&] { return model.downloadProgress() > 0; }));

    // Three calls that have to wait for the running download: removing its capture, connecting
    // with another key and starting a second download. None sends a request, so the count stays at
    // the one for the file.
    awaitTask(model.remove(listed(1)));
    awaitTask(model.connect(QStringLiteral("another")));
    model.download(listed(2), QUrl::fromLocalFile(destination));
    EXPECT_EQ(service.requests().size(), 1);
    // Still the first capture, so the second download did not take its place.
    EXPECT_EQ(model.downloadingID(), listed(1).id);

    const auto task = model.downloadTask;
    task->cancel();
    awaitTask(task->ended());
    EXPECT_EQ(model.message(), QStringLiteral("Download canceled. No unfinished file was saved."));
    EXPECT_EQ(model.downloadTask, nullptr);
    EXPECT_EQ(model.downloadingID(), std::nullopt);
    // There was no file before, so its absence shows that the partial download was not put there.
    EXPECT_FALSE(QFile::exists(destination));
}

} // namespace
} // namespace vesk::test
