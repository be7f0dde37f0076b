// The client against the fake service on 127.0.0.1: what it sends, and which answers it lets through.
#include "CloudFixture.h"

#include "library/CancellableTask.h"
#include "library/CancellationError.h"
#include "platform/PlatformError.h"
#include "support/ConnectProxy.h"
#include "support/Eventually.h"
#include "support/ScopedEnvironment.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

namespace vesk::test {
namespace {

using CloudAPITest = CloudFixture;

// Calls the cloud client against a local fake service and checks both sides: the requests that
// arrived and the result or error each answer leads to. A test queues its answers first, then runs
// the call to its end with awaitTask, which lets errors through, or with failureOf, which gives
// the error code or an empty string on success. Problems with an answer or an argument surface as
// CloudError, and problems with the connection, the proxy or the time limit as PlatformError.
// Where a call must be refused up front, the proof is that the service's request list stays empty.
const QByteArray accountAnswer = R"({"usedBytes":10,"quotaBytes":100,"month":"2026-12","limits":{"storageBytes":100,"fileBytes":50,)"
                                 R"("monthlyUploads":1,"monthlyUploadBytes":2,"monthlyRequests":3,"monthlyDownloadBytes":4}})";

// Each case serves one page that breaks a single rule, or sits just inside it, and a break must
// fail the whole list rather than drop the bad entry.
TEST_F(CloudAPITest, ListAnswersAreRefusedWholeWhenOneRuleBreaks)
{
    const QString id = FakeCloudService::captureID(7);
    const QString link = service.origin().toString() + QStringLiteral("/s/") + id;
    // The link and the id are separate arguments so that a case can make them disagree. The
    // two-argument arg() fills %1 and %2 in one pass, after which the size takes %3 and the link
    // %4.
    const auto capture = [&](const QString& mime, qint64 size, const QString& shareURL, const QString& ownID) {
        return QStringLiteral(R"({"id":"%1","name":"n","mime":"%2","size":%3,"created_at":1,"shareURL":"%4"})")
            .arg(ownID, mime)
            .arg(size)
            .arg(shareURL)
            .toUtf8();
    };
    // Upper-casing leaves digits as they are, so zeros are also turned into A to put capitals into
    // an id that consists largely of digits.
    const QString upper = id.toUpper().replace(QLatin1Char('0'), QLatin1Char('A'));
    // A cursor is digits, a dot and a capture id, held here with its JSON quotes. The 13-digit
    // case drops the opening quote with mid(1) and puts a quote and a 1 in front, giving
    // 1123456789012.
    const QByteArray cursor = "\"123456789012." + FakeCloudService::captureID(3).toUtf8() + "\"";
    struct Case {
        const char* name;
        QByteArray body;
        bool accepted;
    };
    // Limits are tested from both sides: 100 captures pass and 101 fail, 12 and 50,000,000 bytes
    // pass while 11 and 50,000,001 fail. The share link must equal the service origin, /s/ and the
    // entry's own id exactly, so a slash, query or fragment at the end is refused. The other port
    // is made by putting a 1 before the real one, so 8443 would become 18443.
    const Case cases[] = {
        {"100 captures", page(captures(100)), true},
        {"101 captures", page(captures(101)), false},
        {"empty last page", page({}, ",\"nextCursor\":null"), true},
        {"12-digit cursor", page({}, ",\"nextCursor\":" + cursor), true},
        {"13-digit cursor", page({}, ",\"nextCursor\":\"1" + cursor.mid(1)), false},
        {"same id twice", page({capture("image/png", 100, link, id), capture("image/png", 100, link, id)}), false},
        {"12 bytes", page({capture("image/png", 12, link, id)}), true},
        {"50,000,000 bytes", page({capture("video/mp4", 50000000, link, id)}), true},
        {"11 bytes", page({capture("image/png", 11, link, id)}), false},
        {"50,000,001 bytes", page({capture("image/png", 50000001, link, id)}), false},
        {"media type in capitals", page({capture("IMAGE/PNG", 100, link, id)}), false},
        {"media type outside the table", page({capture("image/webp", 100, link, id)}), false},
        {"link with a trailing slash", page({capture("image/png", 100, link + "/", id)}), false},
        {"link with a query", page({capture("image/png", 100, link + "?a=1", id)}), false},
        {"link with a fragment", page({capture("image/png", 100, link + "#f", id)}), false},
        {"link with another port", page({capture("image/png", 100, QString(link).replace(QStringLiteral("127.0.0.1:"), QStringLiteral("127.0.0.1:1")), id)}), false},
        {"link over http", page({capture("image/png", 100, QString(link).replace(QStringLiteral("https:"), QStringLiteral("http:")), id)}), false},
        {"link for another id", page({capture("image/png", 100, link, FakeCloudService::captureID(8))}), false},
        {"upper-case id", page({capture("image/png", 100, service.origin().toString() + "/s/" + upper, upper)}), false},
        {"size as text", QByteArray(page({capture("image/png", 100, link, id)})).replace("\"size\":100", "\"size\":\"100\""), false},
    };
    for (const Case& c : cases) {
        // Clearing first keeps the answer of the previous case from serving this one.
        service.clear();
        service.answerJson("GET", QStringLiteral("/v1/captures"), c.body);
        EXPECT_EQ(failureOf(api.captures(key, std::nullopt)), c.accepted ? QString() : QStringLiteral("invalid_response")) << c.name;
    }
}

TEST_F(CloudAPITest, PagesKeepTheServiceOrderAndAskForTheNextWithItsCursor)
{
    // Two digits before the dot are enough: the cursor has an upper limit on its digits, not a
    // fixed width.
    const QString cursor = QStringLiteral("17.") + FakeCloudService::captureID(1);
    service.answerJson("GET", QStringLiteral("/v1/captures"), page(captures(3), ",\"nextCursor\":\"" + cursor.toUtf8() + "\""));
    const CloudPage first = awaitTask(api.captures(key, std::nullopt));
    ASSERT_EQ(first.captures.size(), 3);
    EXPECT_EQ(first.captures[2].id, FakeCloudService::captureID(3));
    EXPECT_EQ(first.nextCursor, cursor);
    // The returned page doesn't matter here; the call is made for the query it sends, which must
    // carry the cursor unchanged as "before".
    awaitTask(api.captures(key, cursor));

    ASSERT_EQ(service.requests().size(), 2);
    const auto& request = service.requests()[0];
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.query, QString());
    EXPECT_EQ(request.headers.value("authorization"), "Bearer " + key.toUtf8());
    EXPECT_EQ(request.headers.value("accept"), "application/json");
    EXPECT_FALSE(request.headers.contains("cookie"));
    EXPECT_EQ(service.requests()[1].query, QStringLiteral("before=") + cursor);
}

TEST_F(CloudAPITest, RefusedIdsCursorsAndKeysSendNothing)
{
    const QString id = FakeCloudService::captureID(5);
    // Thirteen digits are one more than a cursor may have, so the client refuses it as an argument
    // just as it does in an answer.
    EXPECT_EQ(failureOf(api.captures(key, QStringLiteral("1234567890123.") + id)), QStringLiteral("invalid_response"));
    EXPECT_EQ(failureOf(api.remove(id.toUpper().replace(QLatin1Char('0'), QLatin1Char('A')), key)), QStringLiteral("invalid_response"));
    // Cut to 47 characters, the id is refused for its length alone, since its characters are still
    // valid.
    EXPECT_EQ(failureOf(api.remove(id.left(47), key)), QStringLiteral("invalid_response"));
    // A key that could add a header of its own never reaches a request.
    EXPECT_EQ(failureOf(api.account(QStringLiteral("key\r\nX-Other: 1"))), QStringLiteral("invalid_key"));
    // These refusals share the code of a bad answer, so the empty request list is what shows that
    // they happened before sending.
    EXPECT_TRUE(service.requests().isEmpty());
}

TEST_F(CloudAPITest, DeleteSucceedsOnlyWith204)
{
    const QString id = FakeCloudService::captureID(5);
    FakeCloudService::Answer removed;
    removed.status = 204;
    // The 204 is used up by the first delete, which leaves the 200 for the second. A 200 is a
    // success in HTTP terms but still fails here, because a delete has to be confirmed with 204.
    service.answer("DELETE", QStringLiteral("/v1/captures/") + id, removed, 1);
    service.answerJson("DELETE", QStringLiteral("/v1/captures/") + id, "{}", 200);
    EXPECT_EQ(failureOf(api.remove(id, key)), QString());
    EXPECT_EQ(failureOf(api.remove(id, key)), QStringLiteral("http_200"));
}

TEST_F(CloudAPITest, FailedAnswersCarryTheServiceCodeOrTheStatus)
{
    // Three answers are queued for the same path, one use each, and the three calls below meet
    // them in this order.
    service.answerJson("GET", QStringLiteral("/v1/account"), R"({"error":"unauthorized","message":"Connect again."})", 401, 1);
    FakeCloudService::Answer html;
    html.status = 503;
    html.headers = {{"Content-Type", "text/html"}};
    // An HTML page holds no service code, so the error code is built from the status: 503 becomes
    // http_503.
    html.body = "<html>down</html>";
    service.answer("GET", QStringLiteral("/v1/account"), html, 1);
    FakeCloudService::Answer huge;
    huge.body = QByteArray(5000000, 'x'); // cut off once it passes 262,144 bytes
    service.answer("GET", QStringLiteral("/v1/account"), huge, 1);

    // The message is checked as well as the code, and failureOf gives just the code, so this call
    // is caught by hand.
    try {
        awaitTask(api.account(key));
        FAIL() << "a 401 was accepted";
    } catch (const CloudError& error) {
        EXPECT_EQ(error.code(), QStringLiteral("unauthorized"));
        EXPECT_EQ(error.message(), QStringLiteral("Connect again."));
    }
    EXPECT_EQ(failureOf(api.account(key)), QStringLiteral("http_503"));
    EXPECT_EQ(failureOf(api.account(key)), QStringLiteral("invalid_response"));
}

TEST_F(CloudAPITest, RedirectsAreAnswersNotFollowed)
{
    FakeCloudService::Answer moved;
    moved.status = 302;
    moved.headers = {{"Location", "{origin}/v1/elsewhere"}};
    service.answer("GET", QStringLiteral("/v1/account"), moved);
    // The redirect target has an answer waiting, so a client that followed it would show up as a
    // second request below.
    service.answerJson("GET", QStringLiteral("/v1/elsewhere"), "{}");
    EXPECT_EQ(failureOf(api.account(key)), QStringLiteral("http_302"));
    ASSERT_EQ(service.requests().size(), 1);
    EXPECT_EQ(service.requests()[0].path, QStringLiteral("/v1/account"));
}

// An answer's head is bounded like its body: past 64 KB of header lines, one long line or many short ones, the
// answer is refused as unexpected as soon as it passes the bound, however fast it comes.
TEST_F(CloudAPITest, AnswerHeadsPastTheirBoundAreRefusedAsUnexpected)
{
    const auto padding = [](int count, int size) {
        QList<QPair<QByteArray, QByteArray>> headers;
        // The size is that of the value alone; the name and separators make each header line a
        // little longer.
        for (int index = 0; index < count; ++index) headers.append({"X-Pad-" + QByteArray::number(index), QByteArray(size, 'h')});
        return headers;
    };
    // 64 KB is 65,536 bytes. One value of 61,440 stays below it and one of 71,680 passes it, while
    // 2,000 values of 40 bytes come to 80,000, so many short lines are added up too.
    const struct {
        const char* what;
        QList<QPair<QByteArray, QByteArray>> headers;
        QString failure;
    } cases[] = {
        {"one header of 60 KB", padding(1, 60 * 1024), QString()},
        {"one header of 70 KB", padding(1, 70 * 1024), QStringLiteral("invalid_response")},
        {"2,000 headers of 40 bytes", padding(2000, 40), QStringLiteral("invalid_response")},
        {"4 MB of headers", padding(4, 1024 * 1024), QStringLiteral("invalid_response")},
    };
    for (const auto& c : cases) {
        FakeCloudService::Answer answer;
        answer.headers = c.headers;
        // The body is a valid account in each case, so the head is the one possible reason for a
        // refusal.
        answer.body = accountAnswer;
        service.answer("GET", QStringLiteral("/v1/account"), answer, 1);
        EXPECT_EQ(failureOf(api.account(key)), c.failure) << c.what;
    }
}

// On a network reached only through a proxy, the proxy the system names carries every request, and a proxy that
// refuses is the sentence the user reads.
TEST_F(CloudAPITest, RequestsGoThroughTheSystemProxy)
{
    ConnectProxy proxy;
    // The setting must be in place before the client is used, and the named object holds it until
    // the end of the test.
    const ScopedEnvironment setting(proxy.systemSetting());
    // The same host and port must turn up twice: in the CONNECT line the proxy reads and in the
    // Host header the service gets through the tunnel.
    const QByteArray authority = QByteArray(TestCertificate::proxiedHost) + ':' + QByteArray::number(service.origin().port());
    CloudAPI proxied(QUrl(QString::fromLatin1("https://" + authority)), trusting());
    service.answerJson("GET", QStringLiteral("/v1/account"), accountAnswer);
    EXPECT_EQ(awaitTask(proxied.account(key)).usedBytes, 10);
    ASSERT_EQ(proxy.heads().size(), 1);
    EXPECT_TRUE(proxy.heads()[0].startsWith("CONNECT " + authority + " HTTP/1.1\r\n")) << proxy.heads()[0].toStdString();
    ASSERT_EQ(service.requests().size(), 1);
    EXPECT_EQ(service.requests()[0].headers.value("host"), authority);

    // From here the proxy refuses the tunnel itself, so the 403 is the proxy's and must surface as
    // a connection error rather than as http_403.
    proxy.answerWith("HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n");
    try {
        awaitTask(proxied.account(key));
        FAIL() << "a refused tunnel gave an account";
    } catch (const PlatformError& error) {
        EXPECT_EQ(QString::fromUtf8(error.what()), QStringLiteral("The proxy server %1 refused the connection to %2 (status 403).")
                                                        .arg(QString::fromLatin1(proxy.url().mid(7)), QLatin1String(TestCertificate::proxiedHost)));
    }
    // Still the one request from the first call: the refused one never reached the service.
    EXPECT_EQ(service.requests().size(), 1);
}

TEST_F(CloudAPITest, UnknownCertificatesEndTheHandshake)
{
    // Built without the trusting() configuration the other clients use, so nothing vouches for the
    // service's certificate.
    CloudAPI untrusting(service.origin());
    try {
        awaitTask(untrusting.account(key));
        FAIL() << "a certificate nobody vouches for was accepted";
    } catch (const PlatformError& error) {
        EXPECT_EQ(error.code(), std::error_code(QNetworkReply::SslHandshakeFailedError, NetworkSession::errorCategory())) << error.what();
    }
    // The handshake fails before any HTTP is sent, so the key in the authorization header never
    // leaves the client.
    EXPECT_TRUE(service.requests().isEmpty());
}

// Supplies uploads backed by real files in a temporary folder. The folder is deleted together with
// the fixture, so an upload has to finish within its test.
class CloudUploadTest : public CloudFixture {
protected:
    PreparedCloudUpload file(const QByteArray& bytes, const QString& name = QStringLiteral("Capture"))
    {
        // The counter gives each file its own path, so a test can hold several uploads without one
        // overwriting another.
        const QString path = folder.filePath(QStringLiteral("upload-%1").arg(++made));
        QFile out(path);
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and can't
        // be used in a function that returns one.
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        // The bytes may still be buffered here; they are written out when the QFile closes at the
        // end of this function, before the caller can start an upload.
        out.write(bytes);
        return PreparedCloudUpload{QUrl::fromLocalFile(path), name, QStringLiteral("image/png"), bytes.size()};
    }

    QTemporaryDir folder;
    int made = 0;
};

TEST_F(CloudUploadTest, SizesOutsideTheLimitsAreRefusedBeforeAnyRequest)
{
    // A successful answer is ready, so a file that slipped past the limit would be accepted and
    // reach the FAIL below.
    service.answer("POST", QStringLiteral("/v1/captures"), FakeCloudService::Answer{.status = 201, .receipt = true});
    PreparedCloudUpload tooLarge = file(QByteArray(12, 'x'));
    // Just the declared size is raised; the file on disk keeps its 12 bytes. The limit is
    // therefore judged by the size field, and no 50 MB file is needed.
    tooLarge.size = 50000001;
    for (const PreparedCloudUpload& upload : {file(QByteArray(11, 'x')), tooLarge}) {
        try {
            awaitTask(api.upload(upload, key, {}));
            FAIL() << "a file outside the limits was sent";
        } catch (const CloudError& error) {
            EXPECT_EQ(error.code(), QStringLiteral("file_limit"));
            // The file that is too small gets the same code and sentence as the one that is too
            // large.
            EXPECT_EQ(error.message(),
                      QStringLiteral("Cloud sharing supports files up to 50MB. Export a smaller image or trim this recording first."));
        }
    }
    EXPECT_TRUE(service.requests().isEmpty());
}

TEST_F(CloudUploadTest, TheFileIsSentWithItsHeadersAndTheReceiptChecked)
{
    service.answer("POST", QStringLiteral("/v1/captures"), FakeCloudService::Answer{.status = 201, .receipt = true});
    QByteArray bytes(300000, Qt::Uninitialized);
    // Seven is odd, so the low byte of i * 7 runs through all 256 values before repeating, and the
    // body includes zeros, line breaks and bytes above 127.
    for (qsizetype i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 7);
    QList<double> progress;
    // The space and the slash have to be escaped for the header, as %20 and %2F.
    const PreparedCloudUpload upload = file(bytes, QStringLiteral("a b/c"));
    // The callback refers to the local list, which is fine because awaitTask finishes the upload
    // before either goes away.
    const CloudAPI::Progress report = [&](double fraction) { progress.append(fraction); };
    const CloudReceipt receipt = awaitTask(api.upload(upload, key, report));

    EXPECT_EQ(receipt.size, bytes.size());
    EXPECT_EQ(receipt.shareURL, QUrl(service.origin().toString() + QStringLiteral("/s/") + receipt.id));
    ASSERT_EQ(service.requests().size(), 1);
    const auto& request = service.requests()[0];
    EXPECT_EQ(request.headers.value("x-vesk-name"), "a%20b%2Fc");
    EXPECT_EQ(request.headers.value("authorization"), "Bearer " + key.toUtf8());
    EXPECT_EQ(request.headers.value("content-type"), "image/png");
    EXPECT_EQ(request.headers.value("content-length"), "300000");
    // Comparing hashes shows that the body arrived byte for byte.
    EXPECT_EQ(request.bodySha256, QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    // An empty list would let the loop below pass without checking anything.
    ASSERT_FALSE(progress.isEmpty());
    for (double fraction : progress) {
        EXPECT_GE(fraction, 0.0);
        EXPECT_LE(fraction, 1.0);
    }
}

TEST_F(CloudUploadTest, ReceiptsForAnotherSizeOrWithABadLinkAreRefused)
{
    const QString id = FakeCloudService::captureID(9);
    const auto receipt = [&](qint64 size, const QString& link) {
        return QStringLiteral(R"({"id":"%1","size":%2,"shareURL":"%3"})").arg(id).arg(size).arg(link).toUtf8();
    };
    const QString link = service.origin().toString() + QStringLiteral("/s/") + id;
    // The four answers meet the four uploads in order: a size of 13 for a 12-byte file, a link
    // with a trailing slash, a correct receipt under status 200, and the same receipt under 201.
    // Just the last is accepted, as an upload must be answered with 201.
    service.answerJson("POST", QStringLiteral("/v1/captures"), receipt(13, link), 201, 1);
    service.answerJson("POST", QStringLiteral("/v1/captures"), receipt(12, link + QStringLiteral("/")), 201, 1);
    service.answerJson("POST", QStringLiteral("/v1/captures"), receipt(12, link), 200, 1);
    service.answerJson("POST", QStringLiteral("/v1/captures"), receipt(12, link), 201, 1);
    const PreparedCloudUpload upload = file(QByteArray(12, 'x'));
    EXPECT_EQ(failureOf(api.upload(upload, key, {})), QStringLiteral("invalid_response"));
    EXPECT_EQ(failureOf(api.upload(upload, key, {})), QStringLiteral("invalid_response"));
    EXPECT_EQ(failureOf(api.upload(upload, key, {})), QStringLiteral("http_200"));
    EXPECT_EQ(failureOf(api.upload(upload, key, {})), QString());
}

TEST_F(CloudAPITest, CancellingEndsARequestThatIsStillWaiting)
{
    FakeCloudService::Answer never;
    // A held answer is never sent, so the request stays open until the client ends it.
    never.hold = true;
    service.answer("GET", QStringLiteral("/v1/account"), never);
    CancellableTask task;
    bool cancelled = false;
    // A lambda's coroutine reaches its captures through the lambda object, so run must stay a
    // named variable that outlives the coroutine; a temporary would leave it with dangling
    // references.
    auto run = [&]() -> QCoro::Task<> {
        try {
            QCoro::Task<CloudAccount> reading = api.account(key, &task);
            co_await std::move(reading);
        } catch (const CancellationError&) {
            cancelled = true;
        }
    };
    QCoro::Task<> running = run();
    // Waiting until the service has the request makes sure the cancel hits one already in flight,
    // not one still to be sent.
    ASSERT_TRUE(eventually([&] { return service.requests().size() == 1; }));
    task.cancel();
    // The flag is set when the CancellationError reaches the coroutine, which may take another
    // turn of the event loop.
    EXPECT_TRUE(eventually([&] { return cancelled; }));
}

TEST_F(CloudAPITest, ARequestPastItsLifetimeTimesOut)
{
    FakeCloudService::Answer never;
    never.hold = true;
    service.answer("GET", QStringLiteral("/v1/account"), never);
    // Starting from trusting() lets the handshake succeed, so the 300 ms limit is what ends the
    // request.
    NetworkSessionConfiguration brief = trusting();
    brief.resourceTimeout = std::chrono::milliseconds(300);
    CloudAPI impatient(service.origin(), brief);
    try {
        awaitTask(impatient.account(key));
        FAIL() << "a request that never got an answer succeeded";
    } catch (const PlatformError& error) {
        EXPECT_EQ(error.code(), std::error_code(QNetworkReply::TimeoutError, NetworkSession::errorCategory()));
        // The sentence names the host without its port.
        EXPECT_STREQ(error.what(), "The server 127.0.0.1 did not answer in time.");
    }
}

TEST(CloudPlainServiceTest, PlainHttpWorksOnThisMachine)
{
    // Without a certificate the service speaks plain HTTP, so this test makes its own instead of
    // using the fixture's HTTPS one.
    FakeCloudService local(std::nullopt);
    local.answerJson("DELETE", QStringLiteral("/v1/captures/") + FakeCloudService::captureID(1), "", 204);
    CloudAPI api(local.origin());
    // A refusal would throw out of awaitTask and fail the test, so reaching the next line already
    // means the delete was accepted.
    awaitTask(api.remove(FakeCloudService::captureID(1), QStringLiteral("k")));
    EXPECT_EQ(local.requests().size(), 1);
}

} // namespace
} // namespace vesk::test
