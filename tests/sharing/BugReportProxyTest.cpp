// The bug-report form on the offscreen platform, sending through every kind of proxy setting: local HTTP, HTTPS
// and SOCKS proxies carry each report to the service, while a logger listens where the service's name leads
// without a proxy, which nothing may reach while a proxy is set.
#include "platform/network/NetworkSessionConfiguration.h"
#include "sharing/BugReportModel.h"
#include "sharing/BugReportView.h"
#include "support/ConnectProxy.h"
#include "support/Eventually.h"
#include "support/FakeCloudService.h"
#include "support/ScopedEnvironment.h"
#include "support/SocksProxy.h"

#include "library/Json.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTest>

#include <chrono>

namespace vesk::test {
namespace {

// Both spellings of each name are listed, because a variable left over from the machine running
// the tests would change the route.
const char* const variables[] = {"https_proxy", "HTTPS_PROXY", "http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY"};

// Exactly these proxy variables set, every other one removed.
ScopedEnvironment::Values only(const QList<QPair<QByteArray, QByteArray>>& set)
{
    // Removals go in first and the wanted values after them, so a name that is set appears twice,
    // with its value last.
    ScopedEnvironment::Values values;
    for (const char* name : variables) values.append({name, std::nullopt});
    for (const auto& [name, value] : set) values.append({name, value});
    return values;
}

// Pairs the service with a logger on the same port of another loopback address. A proxy brings a
// report to the service, while a connection made without one ends at the logger and raises the
// count.
class BugReportProxyTest : public ::testing::Test {
protected:
    BugReportProxyTest()
    {
        // The direct route: where the service's name leads without a proxy.
        configuration.caCertificates = {TestCertificate::shared().certificate};
        // Applies to lookups made by the client itself. A proxy that is handed the name never sees
        // this address, but one that is handed a resolved address gets 127.0.0.2.
        configuration.hostAddresses.insert(QLatin1String(TestCertificate::proxiedHost), QHostAddress(QStringLiteral("127.0.0.2")));
        // The port has to equal the service's, because the report's URL keeps that port whichever
        // way it travels. ADD_FAILURE is used since the fatal ASSERT macros return from the
        // function and cannot stand in a constructor.
        if (!logger.listen(QHostAddress(QStringLiteral("127.0.0.2")), service.origin().port())) {
            ADD_FAILURE() << "The logger could not listen on 127.0.0.2:" << service.origin().port();
        }
        QObject::connect(&logger, &QTcpServer::pendingConnectionAvailable, &logger, [this] {
            // Empties the queue until it returns null. Each connection is counted and closed
            // without an answer, so a report that goes direct fails.
            while (QTcpSocket* socket = logger.nextPendingConnection()) {
                ++direct;
                socket->close();
                socket->deleteLater();
            }
        });
        // Stays connected for the whole test and arranges one fitting answer for each request, so
        // rows that succeed need no setup of their own.
        QObject::connect(&service, &FakeCloudService::requestReceived, &service, [this](const FakeCloudService::Request& request) {
            const QString id = Json::stringAt(Json::parse(request.body, QStringLiteral("The report")), "id");
            service.answerJson("POST", QStringLiteral("/v1/bug-reports"), QStringLiteral(R"({"id":"%1"})").arg(id).toUtf8(), 201, 1);
        });
    }

    // Sends a report through the real form with the setting (to the service, or to a server at another port);
    // what the form shows afterwards: the thanks or the notice.
    QString send(const ScopedEnvironment::Values& setting, int port = 0)
    {
        // Created before the model and the view and so destroyed after them: the variables stay in
        // place for the whole send.
        const ScopedEnvironment environment(setting);
        // The URL uses the proxied name rather than the service's origin, so that the name, its
        // certificate and the address override all come into play. Port 0 stands for the service's
        // own port.
        const QUrl endpoint(QStringLiteral("https://%1:%2/v1/bug-reports")
                                .arg(QLatin1String(TestCertificate::proxiedHost))
                                .arg(port ? port : service.origin().port()));
        BugReportModel model(endpoint, configuration);
        BugReportView view(model);
        view.show();
        // Sixteen characters, enough for the form to allow sending.
        QTest::keyClicks(view.descriptionEditor(), QStringLiteral("The editor froze"));
        QTest::mouseClick(view.sendButton(), Qt::LeftButton);
        // Sending has to begin within the click, otherwise this wait would end at once and the old
        // label text would be returned.
        EXPECT_TRUE(eventually([&] { return !model.sending(); }));
        return model.receipt() ? view.thanksLabel()->text() : view.noticeLabel()->text();
    }

    FakeCloudService service;
    QTcpServer logger;
    // Counts connections, not reports, and is not reset between rows; each test starts from zero
    // with a fresh fixture.
    int direct = 0;
    // Read again by each call of send, so a test may change it between two reports.
    NetworkSessionConfiguration configuration;
};

TEST_F(BugReportProxyTest, EveryProxySettingCarriesTheReportAndNothingGoesAroundIt)
{
    ConnectProxy http;
    ConnectProxy https(ConnectProxy::Transport::tls);
    ConnectProxy digest;
    digest.requireDigest("me", "pa55");
    SocksProxy socks;
    SocksProxy socksWithUser;
    socksWithUser.requireUser("me", "pa55");
    // The two forms of the destination tell who resolves the name. With socks5h and socks4a the
    // proxy receives the name, while with socks5 and socks4 the client looks it up first and sends
    // 127.0.0.2.
    const QByteArray target = QByteArray(TestCertificate::proxiedHost) + ':' + QByteArray::number(service.origin().port());
    const QByteArray resolved = "127.0.0.2:" + QByteArray::number(service.origin().port());
    const QByteArray connect = "CONNECT " + target + " HTTP/1.1\r\n";

    enum class Via { http, https, digest, socks, socksWithUser };
    // A setting without a scheme is taken as an HTTP proxy, all_proxy applies when https_proxy is
    // absent, and no_proxy changes nothing unless it covers the service's host. The seen text is
    // compared as a prefix, so header lines after the CONNECT line do not matter.
    const struct {
        const char* what;
        QList<QPair<QByteArray, QByteArray>> setting;
        Via via;
        QByteArray seen; // how the request reached the proxy: its first line, or the SOCKS request
    } cases[] = {
        {"https_proxy", {{"https_proxy", http.url()}}, Via::http, connect},
        {"HTTPS_PROXY without a scheme", {{"HTTPS_PROXY", http.name().toLatin1()}}, Via::http, connect},
        {"an https proxy", {{"https_proxy", https.url()}}, Via::https, connect},
        {"socks5h", {{"https_proxy", socks.url("socks5h")}}, Via::socks, "socks5 " + target},
        {"socks5", {{"https_proxy", socks.url("socks5")}}, Via::socks, "socks5 " + resolved},
        {"socks4", {{"https_proxy", socks.url("socks4")}}, Via::socks, "socks4 " + resolved},
        {"socks4a", {{"https_proxy", socks.url("socks4a")}}, Via::socks, "socks4a " + target},
        {"all_proxy alone", {{"all_proxy", socks.url("socks5h")}}, Via::socks, "socks5 " + target},
        {"ALL_PROXY alone", {{"ALL_PROXY", socks.url("socks5h")}}, Via::socks, "socks5 " + target},
        {"no_proxy naming another domain", {{"https_proxy", http.url()}, {"no_proxy", "vesk.app,example.org"}}, Via::http, connect},
        {"a SOCKS user and password", {{"https_proxy", "socks5h://me:pa55@" + socksWithUser.name().toLatin1()}}, Via::socksWithUser,
         "socks5 " + target + " me:pa55"},
        {"a Digest proxy", {{"https_proxy", digest.url("me:pa55")}}, Via::digest, connect},
    };
    for (const auto& c : cases) {
        // Taken before the send, so the row must add exactly one report, whatever the earlier rows
        // left.
        const qsizetype reports = service.requests().size();
        const QString shown = send(only(c.setting));
        EXPECT_TRUE(shown.startsWith(QStringLiteral("Thank you."))) << c.what << ": " << shown.toStdString();
        EXPECT_EQ(service.requests().size(), reports + 1) << c.what;
        // Takes the newest entry of the proxy this row names. If that proxy was never used the
        // index is -1, for which value() returns an empty array, and the row fails its prefix
        // check instead of crashing.
        QByteArray seen;
        switch (c.via) {
        case Via::http: seen = http.heads().value(http.heads().size() - 1); break;
        case Via::https: seen = https.heads().value(https.heads().size() - 1); break;
        case Via::digest: seen = digest.heads().value(digest.heads().size() - 1); break;
        case Via::socks: seen = socks.requests().value(socks.requests().size() - 1); break;
        case Via::socksWithUser: seen = socksWithUser.requests().value(socksWithUser.requests().size() - 1); break;
        }
        EXPECT_TRUE(seen.startsWith(c.seen)) << c.what << ": " << seen.toStdString();
        EXPECT_EQ(direct, 0) << c.what;
    }
    // Looks at the last head because a Digest answer needs the nonce from an earlier challenge, so
    // the first CONNECT cannot carry it.
    EXPECT_TRUE(digest.heads().last().contains("\r\nProxy-Authorization: Digest "));

    // The logger does see what goes direct: with no setting, and where no_proxy covers the service.
    send(only({}));
    EXPECT_EQ(direct, 1);
    // The text returned by send is ignored, since the logger hangs up and the report cannot
    // succeed. Only the count matters: no_proxy must win over the proxy that is also set.
    send(only({{"https_proxy", http.url()}, {"no_proxy", "vesk.test"}}));
    EXPECT_EQ(direct, 2);
}

TEST_F(BugReportProxyTest, ASettingThatCannotBeUsedOrAProxyThatRefusesIsTheNotice)
{
    // Borrows a free port from the system and gives it back, which leaves an address where nothing
    // listens. The port has to be read before close, after which the server no longer reports it.
    QTcpServer gone;
    ASSERT_TRUE(gone.listen(QHostAddress::LocalHost, 0));
    const QByteArray goneName = "127.0.0.1:" + QByteArray::number(gone.serverPort());
    gone.close();
    SocksProxy refusing;
    refusing.refuseEverything();
    const QString retry = QStringLiteral(" Your report is still here so you can retry.");
    const struct {
        QList<QPair<QByteArray, QByteArray>> setting;
        QString notice;
    } cases[] = {
        {{{"https_proxy", "http://" + goneName}}, QStringLiteral("The proxy server %1 refused the connection.").arg(QLatin1String(goneName))},
        {{{"https_proxy", "ftp://" + goneName}},
         QStringLiteral("The proxy setting https_proxy (\"ftp://%1\") cannot be used: Vesk reaches proxies by http, https, socks4, socks4a, socks5 "
                        "and socks5h only.")
             .arg(QLatin1String(goneName))},
        {{{"all_proxy", "http://me:secret@[proxy"}}, QStringLiteral("The proxy setting all_proxy (\"http://[proxy\") is not a proxy address Vesk can read.")},
        {{{"https_proxy", refusing.url("socks5h")}},
         QStringLiteral("The proxy server %1 refused the connection to %2.").arg(refusing.name(), QLatin1String(TestCertificate::proxiedHost))},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(send(only(c.setting)).toStdString(), (c.notice + retry).toStdString());
    }
    // A setting that fails must not make the client fall back to a direct connection.
    EXPECT_EQ(direct, 0);
    EXPECT_TRUE(service.requests().isEmpty());
}

// Each failure names the party that failed: a proxy that never opened the way, or the service at the other end
// of a way the proxy opened, whose own words, silence or odd receipt the form reports as the service's.
TEST_F(BugReportProxyTest, EachFailureNamesThePartyThatFailed)
{
    ConnectProxy working;
    ConnectProxy interim;
    // A thousand interim answers and no final one. The client has to give up on reading them, and
    // the notice calls the answer unreadable rather than late.
    interim.answerWith(QByteArray("HTTP/1.1 100 Continue\r\n\r\n").repeated(1000));
    // Listens, but nothing ever handles its connections, so a client can connect and then waits in
    // vain.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    const QString silentName = QStringLiteral("127.0.0.1:%1").arg(silent.serverPort());
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 closedPort = closed.serverPort();
    closed.close();
    FakeCloudService other; // answers as scripted below, one request at a time
    FakeCloudService::Answer never;
    never.hold = true;
    // The three answers serve one request each, in this order, and match the three rows below that
    // get through the proxy to this service. The rows must keep the same order. The first two rows
    // name this port too, but their proxies never open the way, so they use up no answer.
    other.answerJson("POST", QStringLiteral("/v1/bug-reports"), R"({"message":"Reports are paused for maintenance."})", 503, 1);
    other.answerJson("POST", QStringLiteral("/v1/bug-reports"), R"({"created":true})", 201, 1);
    other.answer("POST", QStringLiteral("/v1/bug-reports"), never, 1);

    const QString host = QLatin1String(TestCertificate::proxiedHost);
    // Failures before the way is open name the proxy, and the 502 row names the host it could not
    // reach as well. Once the way is open, the service's message, a receipt without the id or a
    // timeout is put down to the service.
    const struct {
        const char* what;
        QByteArray proxy;
        int port;
        QString notice;
        // Where a silent row ends. Behind the proxy, long enough for a loaded machine to open the way first.
        std::chrono::milliseconds lifetime = std::chrono::milliseconds(300000);
    } cases[] = {
        {"a proxy answering with interim answers only", interim.url(), other.origin().port(),
         QStringLiteral("The answer of the proxy server %1 could not be read.").arg(interim.name())},
        {"a proxy that never answers", "http://" + silentName.toLatin1(), other.origin().port(),
         QStringLiteral("The proxy server %1 did not answer in time.").arg(silentName), std::chrono::milliseconds(1000)},
        {"a service the proxy cannot reach", working.url(), closedPort,
         QStringLiteral("The proxy server %1 could not reach %2 (status 502).").arg(working.name(), host)},
        {"the service's own refusal through the proxy", working.url(), other.origin().port(), QStringLiteral("Reports are paused for maintenance.")},
        {"a receipt without the report's id", working.url(), other.origin().port(), QStringLiteral("Vesk Cloud returned an unexpected response.")},
        {"a service that never answers behind the proxy", working.url(), other.origin().port(),
         QStringLiteral("The server %1 did not answer in time.").arg(host), std::chrono::milliseconds(10000)},
    };
    for (const auto& c : cases) {
        // Set before send, which builds its model from this configuration. The two silent rows end
        // after 1 and 10 seconds; the others are expected to finish by themselves long before
        // their 300 seconds.
        configuration.resourceTimeout = c.lifetime;
        EXPECT_EQ(send(only({{"https_proxy", c.proxy}}), c.port).toStdString(), (c.notice + QStringLiteral(" Your report is still here so you can retry.")).toStdString())
            << c.what;
    }
    // Three of the six rows reach this service; the other three fail at the proxy or at the closed
    // port.
    EXPECT_EQ(other.requests().size(), 3);
    EXPECT_EQ(direct, 0);
}

} // namespace
} // namespace vesk::test
