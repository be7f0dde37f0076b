// Bug reports against the fake service: the rules for sending, the body, and what a refusal leaves.
#include "BugReportFixture.h"

#include <QRegularExpression>

namespace vesk::test {
namespace {

// Begins with a space because it directly follows the failure sentence in a notice.
const QString retry = QStringLiteral(" Your report is still here so you can retry.");
const QString unexpected = QStringLiteral("Vesk Cloud returned an unexpected response.");

using BugReportModelTest = BugReportFixture;

TEST_F(BugReportModelTest, SendingNeedsTenCharactersAtMostTwoThousandUnitsAndAShortAddress)
{
    const QString emoji = QString::fromUtf8("\xF0\x9F\x90\x9B"); // one character, two UTF-16 units
    // The minimum is checked on trimmed text, so nine digits among blank lines are too few. The
    // maximum counts UTF-16 units before trimming: 1990 letters and 11 spaces make 2001 and are
    // refused, and so are 1001 emoji, which take 2002 units. An address may have 254 units.
    const struct {
        const char* label;
        QString message;
        QString email;
        bool sendable;
    } cases[] = {
        {"nine characters in blank lines", QStringLiteral("\n  123456789  \n\n"), {}, false},
        {"ten characters", QStringLiteral("1234567890"), {}, true},
        {"ten emoji", emoji.repeated(10), {}, true},
        {"2000 units with spaces", QStringLiteral("  ") + QString(1996, QLatin1Char('a')) + QStringLiteral("  "), {}, true},
        {"2001 units, under the limit trimmed", QString(1990, QLatin1Char('a')) + QString(11, QLatin1Char(' ')), {}, false},
        {"1001 emoji", emoji.repeated(1001), {}, false},
        {"address of 254 units", QStringLiteral("1234567890"), QString(254, QLatin1Char('e')), true},
        {"address of 255 units", QStringLiteral("1234567890"), QString(255, QLatin1Char('e')), false},
    };
    for (const auto& c : cases) {
        fill(c.message, c.email);
        EXPECT_EQ(model.canSend(), c.sendable) << c.label;
    }
}

TEST_F(BugReportModelTest, AnAcceptedReportSendsTheKeysInOrderWithoutCredentialAndShowsItsReference)
{
    fill(QStringLiteral("  The editor crashed on save.\n\n"), QStringLiteral("  me@example.com "));
    acceptNextReport();
    awaitTask(model.send());

    // Stops the test here if nothing arrived, since first() must not be called on an empty list.
    ASSERT_EQ(service.requests().size(), 1);
    const FakeCloudService::Request& request = service.requests().first();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, path);
    EXPECT_EQ(request.headers.value("content-type"), "application/json");
    // The report is anonymous at the HTTP level: neither a token nor a cookie goes along.
    EXPECT_FALSE(request.headers.contains("authorization"));
    EXPECT_FALSE(request.headers.contains("cookie"));

    // Parsed with the order of the keys kept, so that the list below checks their sequence and not
    // only their presence.
    const Json::Ordered body = Json::parseOrdered(request.body, QStringLiteral("The report"));
    QStringList keys;
    for (const auto& [key, value] : body.items()) keys.append(QString::fromStdString(key));
    EXPECT_EQ(keys, QStringList({"id", "message", "email", "appVersion", "systemVersion"}));
    const QString id = Json::stringAt(body, "id");
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(id).hasMatch()) << id.toStdString();
    // The body carries the trimmed message and address, although both were typed with blanks
    // around them.
    EXPECT_EQ(Json::stringAt(body, "message"), QStringLiteral("The editor crashed on save."));
    EXPECT_EQ(Json::stringAt(body, "email"), QStringLiteral("me@example.com"));
    EXPECT_EQ(Json::stringAt(body, "appVersion"), BugReportModel::version());
    EXPECT_FALSE(request.body.contains('\n')); // compact

    ASSERT_TRUE(model.receipt().has_value());
    // The reference shown to the user is the first 12 of the id's 64 hex digits in capitals, so an
    // id starting 0a1b2c3d4e5f shows as 0A1B2C3D4E5F.
    EXPECT_EQ(*model.receipt(), id.left(12).toUpper());
    EXPECT_EQ(model.receipt()->size(), 12);
    // Success empties the message but keeps the address just as it was typed, outer blanks
    // included.
    EXPECT_TRUE(model.message().isEmpty());
    EXPECT_EQ(model.email(), QStringLiteral("  me@example.com "));
    EXPECT_TRUE(model.notice().isEmpty());
    EXPECT_FALSE(model.sending());

    // The next report is a new one.
    fill(QStringLiteral("The editor crashed on save."));
    acceptNextReport();
    awaitTask(model.send());
    ASSERT_EQ(service.requests().size(), 2);
    EXPECT_NE(sentID(service.requests()[1]), id);
}

TEST_F(BugReportModelTest, ARefusalKeepsTheReportAndARetryOfTheSameTextSendsTheSameID)
{
    fill(QStringLiteral("Recording stops after a minute."), QStringLiteral("me@example.com"));
    // The service's own message becomes the notice word for word, leading blanks included, with
    // the retry sentence added.
    service.answerJson("POST", path, R"({"message":"  Reports are paused for maintenance."})", 500, 1);
    awaitTask(model.send());
    EXPECT_EQ(model.notice(), QStringLiteral("  Reports are paused for maintenance.") + retry);
    EXPECT_EQ(model.message(), QStringLiteral("Recording stops after a minute."));
    EXPECT_FALSE(model.receipt().has_value());

    // Only surrounding blanks added: the same report.
    fill(QStringLiteral("\n Recording stops after a minute. \n"), QStringLiteral(" me@example.com"));
    service.answerJson("POST", path, R"({"message":"Still paused."})", 503, 1);
    awaitTask(model.send());
    ASSERT_EQ(service.requests().size(), 2);
    // The id survives a failed attempt and ignores outer blanks in both fields, so the service
    // receives the same id for the same report.
    EXPECT_EQ(sentID(service.requests()[1]), sentID(service.requests()[0]));

    // One inner character changed: a new report.
    fill(QStringLiteral("Recording stops after a minute!"), QStringLiteral("me@example.com"));
    acceptNextReport();
    awaitTask(model.send());
    ASSERT_EQ(service.requests().size(), 3);
    // Replacing the final full stop with an exclamation mark is enough for a new id, even though
    // the earlier report was never accepted.
    EXPECT_NE(sentID(service.requests()[2]), sentID(service.requests()[0]));
    EXPECT_TRUE(model.receipt().has_value());
}

TEST_F(BugReportModelTest, UnexpectedAnswersFailWithTheirSentence)
{
    const QString couldNotSend = QStringLiteral("Could not send your report. Please try again or email support@vesk.app.");
    // Only a 201 that echoes the sent id counts as accepted. A 201 that fails this, or whose body
    // or headers are too large, gives the unexpected-response sentence; in the large-body row the
    // padding alone is 8192 bytes, so the right id does not help. Other statuses without a usable
    // text message give the could-not-send sentence, even a 200 with the right id.
    const struct {
        const char* label;
        int status;
        QByteArray body; // "{id}" stands for the id sent
        QString notice;
        QByteArray padding = {}; // the value of one more header
    } cases[] = {
        {"201 echoing another id", 201, R"({"id":"0a1b"})", unexpected},
        {"201 without an id", 201, R"({"created":true})", unexpected},
        {"201 that is no JSON", 201, "Created", unexpected},
        {"201 with the right id in 8192 bytes", 201, R"({"id":"{id}","pad":")" + QByteArray(8192, 'x') + R"("})", unexpected},
        {"200 with the right id", 200, R"({"id":"{id}"})", couldNotSend},
        {"302 without a body", 302, {}, couldNotSend},
        {"500 with a message that is no text", 500, R"({"message":5})", couldNotSend},
        {"201 with the right id and a header block past 64 KB", 201, R"({"id":"{id}"})", unexpected, QByteArray(70 * 1024, 'h')},
    };
    QString firstID;
    for (const auto& c : cases) {
        fill(QStringLiteral("The pin window stays on top."));
        // Connected anew for each row and gone after one request, so a row never gets the previous
        // row's answer. Capturing the row by reference holds because send is awaited before the
        // loop moves on.
        QObject::connect(
            &service, &FakeCloudService::requestReceived, &service,
            [&](const FakeCloudService::Request& request) {
                FakeCloudService::Answer answer;
                answer.status = c.status;
                answer.headers = {{"Content-Type", "application/json"}};
                if (!c.padding.isEmpty()) answer.headers.append({"X-Pad", c.padding});
                // Works on a copy, since the row is const and replace changes the array in place.
                answer.body = QByteArray(c.body).replace("{id}", sentID(request).toUtf8());
                service.answer("POST", path, answer, 1);
            },
            Qt::SingleShotConnection);
        awaitTask(model.send());
        EXPECT_EQ(model.notice(), c.notice + retry) << c.label;
        EXPECT_FALSE(model.receipt().has_value()) << c.label;
        EXPECT_EQ(model.message(), QStringLiteral("The pin window stays on top.")) << c.label;
        // Every attempt is a retry of the same report.
        if (firstID.isEmpty()) firstID = sentID(service.requests().last());
        // The first row sets the id and the later ones must match it: no kind of failed answer may
        // make the model start a new report.
        EXPECT_EQ(sentID(service.requests().last()), firstID) << c.label;
    }
}

TEST_F(BugReportModelTest, ASecondSendWhileOneIsInFlightChangesNothing)
{
    fill(QStringLiteral("Quick access never closes."));
    FakeCloudService::Answer later;
    later.status = 500;
    later.body = R"({"message":"Later."})";
    // Keeps the first request open long enough for the second send to fall inside it.
    later.delayMs = 200;
    service.answer("POST", path, later, 1);
    // The task runs up to its first suspension inside the call, so sending is already true on the
    // next line, before anything is awaited.
    QCoro::Task<> first = model.send();
    EXPECT_TRUE(model.sending());
    EXPECT_FALSE(model.canSend());
    QCoro::Task<> second = model.send();
    // The second task is awaited first and has to finish without a request of its own. Only one
    // answer was arranged, and the request count below confirms that one was used.
    awaitTask(std::move(second));
    awaitTask(std::move(first));
    EXPECT_EQ(service.requests().size(), 1);
    EXPECT_EQ(model.notice(), QStringLiteral("Later.") + retry);
}

TEST_F(BugReportModelTest, AServiceThatCannotBeReachedGivesTheTransportSentence)
{
    // A client that does not trust the test certificate cannot connect.
    BugReportModel untrusting(QUrl(service.origin().toString() + path));
    untrusting.setMessage(QStringLiteral("Nothing uploads at all."));
    awaitTask(untrusting.send());
    // The wording before the retry sentence is left open, since it depends on the transport. The
    // size check makes sure that some explanation stands there.
    EXPECT_TRUE(untrusting.notice().endsWith(retry)) << untrusting.notice().toStdString();
    EXPECT_GT(untrusting.notice().size(), retry.size());
    EXPECT_EQ(untrusting.message(), QStringLiteral("Nothing uploads at all."));
    EXPECT_FALSE(untrusting.sending());
}

} // namespace
} // namespace vesk::test
