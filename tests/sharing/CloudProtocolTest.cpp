// The protocol's pure rules: ids, cursors, the name header, the judgement of answers, the records and the
// built-in address.
#include "sharing/CloudAPI.h"
#include "sharing/CloudAccount.h"
#include "sharing/CloudConfiguration.h"
#include "sharing/CloudError.h"

#include <gtest/gtest.h>

#include <functional>

namespace vesk {
namespace {

// Feeds fixed texts and bodies to the rules of CloudAPI, CloudAccount and CloudConfiguration and
// compares each result with the one its table expects. Rules that refuse by throwing run through
// errorCode, which turns the CloudError into its code, so one table can hold successes, as an
// empty string, beside failures. Limits are tried on both sides, the last value accepted and the
// first refused. The valid id built here is what the id and cursor cases shorten, lengthen or
// spoil.
const QString id48 = QString(48, QLatin1Char('a'));

// The code of the CloudError the action throws; empty when none.
QString errorCode(const std::function<void()>& action)
{
    // Only CloudError is turned into a code. Any other exception passes through and fails the
    // running test, so an unexpected kind of failure can't pass for a refusal.
    try {
        action();
    } catch (const CloudError& error) {
        return error.code();
    }
    return {};
}

TEST(CloudProtocolTest, CaptureIdsAreFortyEightLowerCaseHexadecimalBytes)
{
    struct Case {
        QString text;
        bool valid;
    };
    // Length and alphabet are tried apart: 47 and 49 characters of the right kind, then 48 with an
    // upper-case or a non-hexadecimal letter. The é case has 47 characters but 48 bytes, so a
    // check that measured the encoded length alone would let it in.
    const Case cases[] = {
        {QStringLiteral("0123456789abcdef0123456789abcdef0123456789abcdef"), true},
        {id48.left(47), false},
        {id48 + QLatin1Char('a'), false},
        {QString(48, QLatin1Char('A')), false},
        {id48.left(47) + QLatin1Char('g'), false},
        {id48.left(46) + QStringLiteral("é"), false}, // 48 bytes in UTF-8 but not ASCII
        {QString(), false},
    };
    for (const Case& c : cases) EXPECT_EQ(CloudAPI::validID(c.text), c.valid) << c.text.toStdString();
}

TEST(CloudProtocolTest, CursorsAreDigitsADotAndAnId)
{
    struct Case {
        QString text;
        bool valid;
    };
    // One to twelve digits may stand before the dot: twelve pass, while thirteen or none are
    // refused. Exactly one dot is allowed, and what follows must be a whole id. The digit of
    // another script would satisfy QChar::isDigit, so the rule has to compare with 0 to 9.
    const Case cases[] = {
        {QStringLiteral("1.") + id48, true},
        {QStringLiteral("123456789012.") + id48, true},
        {QStringLiteral("1234567890123.") + id48, false},
        {QStringLiteral(".") + id48, false},
        {QStringLiteral("1..") + id48, false},
        {QStringLiteral("1.") + id48 + QStringLiteral("."), false},
        {QStringLiteral("1.") + id48.left(47), false},
        {QStringLiteral("1") + id48, false},
        {QStringLiteral("1a.") + id48, false},
        {QStringLiteral("١.") + id48, false}, // a digit of another script
    };
    for (const Case& c : cases) EXPECT_EQ(CloudAPI::validCursor(c.text), c.valid) << c.text.toStdString();
}

TEST(CloudProtocolTest, NameHeaderKeepsLettersMarksAndDigitsOfAnyScript)
{
    // A space becomes %20 rather than a plus sign, and the slash is escaped too.
    EXPECT_EQ(CloudAPI::encodedName(QStringLiteral("a b/c")), QByteArray("a%20b%2Fc"));
    EXPECT_EQ(CloudAPI::encodedName(QStringLiteral("Schnappschuß42")), QStringLiteral("Schnappschuß42").toUtf8());
    // Unlike in a cursor, a digit of another script is kept here, as raw UTF-8 bytes.
    EXPECT_EQ(CloudAPI::encodedName(QStringLiteral("экран٣")), QStringLiteral("экран٣").toUtf8());
    EXPECT_EQ(CloudAPI::encodedName(QStringLiteral("e\u0301")), QStringLiteral("e\u0301").toUtf8()); // a combining mark stays
    // The percent sign is escaped itself, so decoding gives back the same name, and an escaped CR
    // or LF can't end the header line.
    EXPECT_EQ(CloudAPI::encodedName(QStringLiteral("%\r\n")), QByteArray("%25%0D%0A"));
    // An emoji is a symbol, not a letter. Its surrogate pair must be encoded as one code point,
    // giving the four bytes F0 9F 98 80, each escaped.
    EXPECT_EQ(CloudAPI::encodedName(QStringLiteral("😀")), QByteArray("%F0%9F%98%80"));
    EXPECT_EQ(CloudAPI::encodedName(QString()), QByteArray());
    // Half a surrogate pair has no UTF-8 form, so there is no encoding at all. That differs from
    // the empty name above, which encodes to empty bytes.
    EXPECT_EQ(CloudAPI::encodedName(QString(QChar(0xD800))), std::nullopt);
}

TEST(CloudProtocolTest, AnswersSucceedOnlyWithTheirOneStatus)
{
    const QByteArray errorBody = R"({"error":"quota_exceeded","message":"Your storage is full.","extra":1})";
    struct Case {
        const char* name;
        QByteArray body;
        std::optional<int> status;
        int expected;
        QString code;
    };
    // Success needs the exact expected status, so 200 fails where 204 or 201 is due. A failure
    // takes its code from the body if both error and message are text, otherwise from the status,
    // as in http_503. Size comes before both: 262144 bytes pass, and one more gives
    // invalid_response even with status 500. The body of spaces shows that a successful answer
    // isn't parsed here.
    const Case cases[] = {
        {"expected status", "{}", 200, 200, QString()},
        {"not HTTP", "{}", std::nullopt, 200, QStringLiteral("invalid_response")},
        {"error body", errorBody, 403, 200, QStringLiteral("quota_exceeded")},
        {"delete answered 200", QByteArray(), 200, 204, QStringLiteral("http_200")},
        {"upload answered 200 with an error body", errorBody, 200, 201, QStringLiteral("quota_exceeded")},
        {"HTML", "<html>Bad gateway</html>", 503, 200, QStringLiteral("http_503")},
        {"error body missing its message", R"({"error":"x"})", 500, 200, QStringLiteral("http_500")},
        {"error body with a number code", R"({"error":1,"message":"m"})", 500, 200, QStringLiteral("http_500")},
        {"redirect", QByteArray(), 302, 200, QStringLiteral("http_302")},
        {"largest body", QByteArray(262144, ' '), 200, 200, QString()},
        {"body too large on success", QByteArray(262145, ' '), 200, 200, QStringLiteral("invalid_response")},
        {"body too large on failure", QByteArray(262145, ' '), 500, 200, QStringLiteral("invalid_response")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(errorCode([&] { CloudAPI::check(c.body, c.status, c.expected); }), c.code) << c.name;
    }
}

TEST(CloudProtocolTest, ServiceMessagesAreCutToThreeHundredCharactersAsReadersCountThem)
{
    // Each family emoji is one character of several code points: the cut must not split one.
    const QString family = QStringLiteral("👨‍👩‍👧");
    QString message;
    // One more than the limit, so exactly the last family must go. The whole body is about 5 KB,
    // far below the size limit on answers.
    for (int i = 0; i < 301; ++i) message += family;
    const QByteArray body = QStringLiteral(R"({"error":"e","message":"%1"})").arg(message).toUtf8();
    try {
        CloudAPI::check(body, 400, 200);
        // Reached only if check returns normally; without it the test would pass although nothing
        // was thrown.
        FAIL() << "a failed answer was accepted";
    } catch (const CloudError& error) {
        EXPECT_EQ(error.code(), QStringLiteral("e"));
        // A family is three surrogate pairs and two joiners, 8 UTF-16 units, so 2400 of 2408 units
        // remain. A cut at 300 units would keep 37 families and break the next.
        EXPECT_EQ(error.message(), message.left(300 * family.size()));
    }
    EXPECT_EQ(CloudError::httpStatus(404).message(), QStringLiteral("Vesk Cloud could not complete this request. Your local capture is safe."));
}

TEST(CloudProtocolTest, AccountRecordsAreReadStrictlyAndChecked)
{
    // The arguments are pasted in as raw JSON, so a case can supply a negative number, null or
    // quoted text. The usage part brings its own leading comma, and an empty one leaves the key
    // out. Every body also carries an unknown key, which must be ignored.
    const auto account = [](const QString& used, const QString& quota, const QString& fileBytes, const QString& usage) {
        return QStringLiteral(R"({"usedBytes":%1,"quotaBytes":%2,"month":"2026-12","unknown":true,)"
                              R"("limits":{"storageBytes":5,"fileBytes":%3,"monthlyUploads":1,"monthlyUploadBytes":2,)"
                              R"("monthlyRequests":3,"monthlyDownloadBytes":4}%4})")
            .arg(used, quota, fileBytes, usage)
            .toUtf8();
    };
    const CloudAccount full = CloudAccount::decode(
        account(QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("1"),
                QStringLiteral(R"(,"usage":{"uploads":1,"upload_bytes":2,"requests":3,"download_bytes":4})")));
    EXPECT_EQ(full.usage, (CloudAccount::Usage{1, 2, 3, 4}));
    // The second value is the fileBytes argument; the other five are fixed in the template.
    EXPECT_EQ(full.limits, (CloudAccount::Limits{5, 1, 1, 2, 3, 4}));
    EXPECT_EQ(full.month, QStringLiteral("2026-12"));
    // A missing usage and a null usage both read as no usage.
    EXPECT_EQ(CloudAccount::decode(account("0", "1", "1", "")).usage, std::nullopt);
    EXPECT_EQ(CloudAccount::decode(account("0", "1", "1", R"(,"usage":null)")).usage, std::nullopt);

    // Zero is fine for usedBytes but not for quotaBytes or fileBytes. Usage may be absent, but
    // once present it needs all its keys, spelled with underscores although the other keys are in
    // camel case.
    const QByteArray refused[] = {
        account("0", "0", "1", ""),
        account("-1", "1", "1", ""),
        account("0", "1", "0", ""),
        account("\"0\"", "1", "1", ""),                             // text for an integer
        account("0.5", "1", "1", ""),                               // not whole
        account("null", "1", "1", ""),                              // null in a required key
        account("0", "1", "1", R"(,"usage":{"uploads":1})"),        // usage missing keys
        account("0", "1", "1", R"(,"usage":{"uploads":1,"uploadBytes":2,"requests":3,"downloadBytes":4})"),
        "[]",
        "not json",
    };
    for (const QByteArray& body : refused) {
        EXPECT_EQ(errorCode([&] { CloudAccount::decode(body); }), QStringLiteral("invalid_response")) << body.toStdString();
    }
}

TEST(CloudProtocolTest, ProductionAddressIsOnlyEverTheBuiltInOne)
{
    const QString host = CloudConfiguration::builtInHost();
    const QUrl builtIn(QStringLiteral("https://") + host);
    struct Case {
        QString text;
        bool confirms;
    };
    // Only a trailing slash may be added, and the result is still the address without it. Port 443
    // is refused although it is the default for https, so the text is held to a stricter rule than
    // naming the same server. The longer host name would pass a mere prefix comparison.
    const Case cases[] = {
        {QStringLiteral("https://") + host, true},
        {QStringLiteral("https://") + host + QStringLiteral("/"), true},
        {QStringLiteral("http://") + host, false},
        {QStringLiteral("https://example.com"), false},
        {QStringLiteral("https://") + host + QStringLiteral(".example.com"), false},
        {QStringLiteral("https://") + host + QStringLiteral(":443"), false},
        {QStringLiteral("https://") + host + QStringLiteral(":8443"), false},
        {QStringLiteral("https://") + host + QStringLiteral("/api"), false},
        {QStringLiteral("https://") + host + QStringLiteral("/?a=1"), false},
        {QStringLiteral("https://") + host + QStringLiteral("/#top"), false},
        {QStringLiteral("https://user:pw@") + host, false},
        {QString(), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CloudConfiguration::productionURL(c.text), c.confirms ? std::optional<QUrl>(builtIn) : std::nullopt)
            << c.text.toStdString();
    }
    // This build confirms the built-in address.
    EXPECT_EQ(CloudConfiguration::productionURL(), builtIn);
}

TEST(CloudProtocolTest, ClientTakesSecureAddressesAndPlainOnesOnlyOnThisMachine)
{
    struct Case {
        const char* url;
        bool accepted;
    };
    const Case cases[] = {
        {"https://example.com", true},
        {"https://example.com:8443/", true},
        {"http://127.0.0.1:8080", true},
        {"http://localhost:8080", false},
        {"http://example.com", false},
        {"https://example.com/v1", false},
        {"https://example.com/?a=b", false},
        {"https://example.com#f", false},
        {"https://u@example.com", false},
        {"ftp://127.0.0.1", false},
    };
    for (const Case& c : cases) {
        // The constructor itself must throw; the client is destroyed at once and no request is
        // made on it.
        const QString code = errorCode([&] { CloudAPI api(QUrl(QString::fromLatin1(c.url))); });
        EXPECT_EQ(code, c.accepted ? QString() : QStringLiteral("invalid_endpoint")) << c.url;
    }
}

} // namespace
} // namespace vesk
