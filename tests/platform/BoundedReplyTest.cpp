// The bounded client against a scripted TLS server and a proxy, both on 127.0.0.1: how it frames answers, which
// answers it refuses, and how it reaches a server through the proxy the system names.
#include "platform/network/BoundedReply.h"
#include "platform/network/NetworkSession.h"
#include "support/BuiltProgram.h"
#include "support/ConnectProxy.h"
#include "support/Eventually.h"
#include "support/ScopedEnvironment.h"
#include "support/ScriptedTlsServer.h"
#include "support/TestCertificate.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTcpServer>

#include <optional>

namespace vesk::test {
namespace {

using Ending = ScriptedTlsServer::Ending;

struct Outcome {
    int status = 0; // none
    QByteArray body;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    bool unexpected = false;
    QString sentence;
    QString failure; // the session's sentence for a failed request
};

class BoundedReplyTest : public ::testing::Test {
protected:
    // The address of the scripted server under another host name, which only a proxy can take there.
    QUrl at(const QString& host) const { return QUrl(QStringLiteral("https://%1:%2/x").arg(host).arg(server.port())); }
    QUrl direct() const { return at(QStringLiteral("127.0.0.1")); }

    // Trusting the test certificate, unless told not to.
    static Outcome fetch(const QUrl& url, const QByteArray& method = "GET", QNetworkRequest request = {}, bool trusting = true)
    {
        NetworkSessionConfiguration configuration;
        if (trusting) configuration.caCertificates = {TestCertificate::shared().certificate};
        NetworkSession session(configuration);
        request.setUrl(url);
        NetworkSession::Reply reply = session.send(request, method);
        QNetworkReply* running = reply.get();
        Outcome outcome;
        QObject::connect(running, &QNetworkReply::readyRead, running, [&] { outcome.body += running->readAll(); });
        EXPECT_TRUE(eventually([&] { return running->isFinished(); })) << url.toString().toStdString();
        outcome.body += running->readAll();
        outcome.status = running->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        outcome.error = running->error();
        outcome.unexpected = qobject_cast<BoundedReply*>(running)->unexpectedAnswer();
        outcome.sentence = running->errorString();
        if (outcome.error != QNetworkReply::NoError) outcome.failure = QString::fromUtf8(NetworkSession::failure(*running).what());
        return outcome;
    }

    ScriptedTlsServer server;
};

// Each row is what the server sends, in pieces that reach the client one by one, and how it ends the
// connection. A refused answer has no status; a cut one fails as a connection closed too early.
TEST_F(BoundedReplyTest, AnswersAreFramedStrictly)
{
    enum class Result { whole, refused, cut };
    struct Case {
        const char* name;
        QList<QByteArray> pieces;
        Ending ending;
        Result result;
        QByteArray body = {};
        int status = 200;
        QByteArray method = "GET";
    };
    const QByteArray ok = "HTTP/1.1 200 OK\r\n";
    const QByteArray chunked = ok + "Transfer-Encoding: chunked\r\n\r\n";
    const Case cases[] = {
        {"a length", {ok + "Content-Length: 5\r\n\r\nhel", "lo"}, Ending::hold, Result::whole, "hello"},
        {"chunks with extensions and trailers",
         {chunked + "5;name=value\r\nhello\r\n", "6 ; a=\"b;c\"\r\n world\r\n0\r\nX-Trailer: 1\r\nX-Other: 2\r\n\r\n"},
         Ending::hold, Result::whole, "hello world"},
        {"a chunk size split inside its line", {chunked + "1", "0\r", "\nabcdefghijklmnop\r", "\n0\r\n", "\r\n"}, Ending::hold,
         Result::whole, "abcdefghijklmnop"},
        {"upper-case coding and digits", {ok + "Transfer-Encoding: Chunked\r\n\r\nA\r\n0123456789\r\n00\r\n\r\n"}, Ending::hold,
         Result::whole, "0123456789"},
        {"lines ending in a bare line feed", {"HTTP/1.1 200 OK\nContent-Length: 2\n\nok"}, Ending::hold, Result::whole, "ok"},
        {"a head's end split between reads", {ok + "Content-Length: 2\r\n\r", "\nok"}, Ending::hold, Result::whole, "ok"},
        {"chunked over a length", {ok + "Content-Length: 100\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nok\r\n0\r\n\r\n"}, Ending::hold,
         Result::whole, "ok"},
        {"HEAD with a length", {ok + "Content-Length: 100\r\n\r\n"}, Ending::hold, Result::whole, "", 200, "HEAD"},
        {"204 with a length", {"HTTP/1.1 204 No Content\r\nContent-Length: 10\r\n\r\n"}, Ending::hold, Result::whole, "", 204},
        {"304 announcing chunks", {"HTTP/1.1 304 Not Modified\r\nTransfer-Encoding: chunked\r\n\r\n"}, Ending::hold, Result::whole, "", 304},
        {"100 Continue first", {"HTTP/1.1 100 Continue\r\n\r\n", ok + "Content-Length: 2\r\n\r\nok"}, Ending::hold, Result::whole, "ok"},
        {"two equal lengths", {ok + "Content-Length: 2\r\nContent-Length: 2\r\n\r\nok"}, Ending::hold, Result::whole, "ok"},
        {"a list of equal lengths", {ok + "Content-Length: 2, 2\r\n\r\nok"}, Ending::hold, Result::whole, "ok"},
        {"a folded length", {ok + "X-Note: a\r\nContent-Length:\r\n 2\r\n\r\nok"}, Ending::hold, Result::whole, "ok"},
        {"to the close, with close notice", {ok + "\r\nup to ", "the close"}, Ending::closeNotice, Result::whole, "up to the close"},
        {"HTTP/1.0 to the close, with close notice", {"HTTP/1.0 200 OK\r\n\r\nold"}, Ending::closeNotice, Result::whole, "old"},
        {"to the close, cut", {ok + "\r\nup to ", "the close"}, Ending::cut, Result::cut},
        {"a length, cut", {ok + "Content-Length: 10\r\n\r\nhalf"}, Ending::cut, Result::cut},
        {"a length, closed early with notice", {ok + "Content-Length: 10\r\n\r\nhalf"}, Ending::closeNotice, Result::cut},
        {"chunks, cut before the last", {chunked + "2\r\nok\r\n"}, Ending::cut, Result::cut},
        {"no head before the close", {}, Ending::closeNotice, Result::cut},
        {"two different lengths", {ok + "Content-Length: 2\r\nContent-Length: 3\r\n\r\nok"}, Ending::hold, Result::refused},
        {"a signed length", {ok + "Content-Length: +2\r\n\r\nok"}, Ending::hold, Result::refused},
        {"a space before the colon", {ok + "Content-Length : 2\r\n\r\nok"}, Ending::hold, Result::refused},
        {"a bare carriage return in a field", {ok + "X-Note: a\rb\r\nContent-Length: 2\r\n\r\nok"}, Ending::hold, Result::refused},
        {"a fold before the first field", {ok + " X-Note: a\r\nContent-Length: 2\r\n\r\nok"}, Ending::hold, Result::refused},
        {"a signed chunk size", {chunked + "+2\r\nok\r\n0\r\n\r\n"}, Ending::hold, Result::refused},
        {"a chunk size with 0x", {chunked + "0x2\r\nok\r\n0\r\n\r\n"}, Ending::hold, Result::refused},
        {"a chunk size after a blank", {chunked + " 2\r\nok\r\n0\r\n\r\n"}, Ending::hold, Result::refused},
        {"chunk data longer than its size", {chunked + "2\r\nokay\r\n0\r\n\r\n"}, Ending::hold, Result::refused},
        {"chunked, then gzip", {ok + "Transfer-Encoding: chunked, gzip\r\n\r\n2\r\nok\r\n0\r\n\r\n"}, Ending::closeNotice, Result::refused},
        {"gzip, then chunked", {ok + "Transfer-Encoding: gzip, chunked\r\n\r\n2\r\nok\r\n0\r\n\r\n"}, Ending::hold, Result::refused},
        {"chunked in HTTP/1.0", {"HTTP/1.0 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nok\r\n0\r\n\r\n"}, Ending::hold, Result::refused},
        {"a switch of protocols", {"HTTP/1.1 101 Switching Protocols\r\nUpgrade: other\r\n\r\n"}, Ending::hold, Result::refused},
        {"no HTTP", {"SSH-2.0-Other\r\n\r\n"}, Ending::hold, Result::refused},
    };
    for (const Case& c : cases) {
        server.script(c.pieces, c.ending);
        const Outcome outcome = fetch(direct(), c.method);
        switch (c.result) {
        case Result::whole:
            EXPECT_EQ(outcome.error, QNetworkReply::NoError) << c.name << ": " << outcome.sentence.toStdString();
            EXPECT_EQ(outcome.status, c.status) << c.name;
            EXPECT_EQ(outcome.body, c.body) << c.name;
            break;
        case Result::refused:
            EXPECT_TRUE(outcome.unexpected) << c.name;
            EXPECT_EQ(outcome.status, 0) << c.name;
            break;
        case Result::cut:
            EXPECT_EQ(outcome.error, QNetworkReply::RemoteHostClosedError) << c.name;
            EXPECT_FALSE(outcome.unexpected) << c.name;
            EXPECT_EQ(outcome.sentence, QStringLiteral("The server closed the connection before its answer was complete.")) << c.name;
            break;
        }
    }
    // One connection and one request each, nothing sent twice.
    EXPECT_EQ(server.connections(), std::size(cases));
    EXPECT_EQ(server.heads().size(), std::size(cases));
}

TEST_F(BoundedReplyTest, HeadersThatCouldEndTheirLineAreRefusedBeforeAnythingIsSent)
{
    const struct {
        const char* name;
        QByteArray method;
        QByteArray header;
        QByteArray value;
    } cases[] = {
        {"a value with CR LF", "GET", "X-Name", "a\r\nX-Other: 1"},
        {"a value with a bare line feed", "GET", "X-Name", "a\nb"},
        {"a name with a space", "GET", "X Name", "a"},
        {"a method with a space", "GET /other", "X-Name", "a"},
    };
    for (const auto& c : cases) {
        QNetworkRequest request;
        request.setRawHeader(c.header, c.value);
        const Outcome outcome = fetch(direct(), c.method, request);
        EXPECT_EQ(outcome.error, QNetworkReply::ProtocolInvalidOperationError) << c.name;
        EXPECT_EQ(outcome.sentence, QStringLiteral("A header of this request is not valid.")) << c.name;
    }
    EXPECT_EQ(server.connections(), 0);
}

// The proxy named by https_proxy gets a CONNECT for the address's own host and port; TLS runs through the tunnel
// end to end, so the server's close notice, or its absence, reaches the client as sent.
TEST_F(BoundedReplyTest, TheSystemProxyCarriesTheExchangeThroughATunnel)
{
    ConnectProxy proxy;
    const ScopedEnvironment setting(proxy.systemSetting());
    const QByteArray authority = QByteArray(TestCertificate::proxiedHost) + ':' + QByteArray::number(server.port());

    server.script({"HTTP/1.1 200 OK\r\n\r\nthrough the proxy"}, Ending::closeNotice);
    const Outcome through = fetch(at(QLatin1String(TestCertificate::proxiedHost)));
    EXPECT_EQ(through.error, QNetworkReply::NoError) << through.sentence.toStdString();
    EXPECT_EQ(through.body, "through the proxy");
    ASSERT_EQ(proxy.heads().size(), 1);
    EXPECT_TRUE(proxy.heads()[0].startsWith("CONNECT " + authority + " HTTP/1.1\r\nHost: " + authority + "\r\n")) << proxy.heads()[0].toStdString();
    ASSERT_EQ(server.heads().size(), 1);
    EXPECT_TRUE(server.heads()[0].startsWith("GET /x HTTP/1.1\r\nHost: " + authority + "\r\n")) << server.heads()[0].toStdString();

    server.script({"HTTP/1.1 200 OK\r\n\r\ncut on the way"}, Ending::cut);
    EXPECT_EQ(fetch(at(QLatin1String(TestCertificate::proxiedHost))).error, QNetworkReply::RemoteHostClosedError);

    // The certificate answers for the address's host, not for the proxy's, and only an authority it trusts counts.
    EXPECT_EQ(fetch(at(QStringLiteral("other.vesk.test"))).error, QNetworkReply::SslHandshakeFailedError);
    const Outcome untrusted = fetch(at(QLatin1String(TestCertificate::proxiedHost)), "GET", {}, false);
    EXPECT_EQ(untrusted.error, QNetworkReply::SslHandshakeFailedError);
    EXPECT_EQ(untrusted.sentence, QStringLiteral("The certificate of cloud.vesk.test could not be verified."));
    EXPECT_EQ(fetch(direct(), "GET", {}, false).error, QNetworkReply::SslHandshakeFailedError);
    EXPECT_EQ(server.heads().size(), 2);

    // A loopback address is reached directly.
    server.script({"HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\ndirect"}, Ending::hold);
    EXPECT_EQ(fetch(direct()).body, "direct");
    EXPECT_EQ(proxy.heads().size(), 4);
}

// Inside a proxy's own TLS the server's TLS runs end to end: its close notice, or its absence, is seen as sent.
TEST_F(BoundedReplyTest, AProxySpokenToOverTlsCarriesTheServersEnding)
{
    ConnectProxy proxy(ConnectProxy::Transport::tls);
    const ScopedEnvironment setting(proxy.systemSetting());
    server.script({"HTTP/1.1 200 OK\r\n\r\nthrough TLS twice"}, Ending::closeNotice);
    const Outcome through = fetch(at(QLatin1String(TestCertificate::proxiedHost)));
    EXPECT_EQ(through.error, QNetworkReply::NoError) << through.sentence.toStdString();
    EXPECT_EQ(through.body, "through TLS twice");
    server.script({"HTTP/1.1 200 OK\r\n\r\ncut on the way"}, Ending::cut);
    EXPECT_EQ(fetch(at(QLatin1String(TestCertificate::proxiedHost))).error, QNetworkReply::RemoteHostClosedError);
    EXPECT_EQ(proxy.heads().size(), 2);

    // The proxy's certificate is verified as strictly as the server's.
    const Outcome untrusted = fetch(at(QLatin1String(TestCertificate::proxiedHost)), "GET", {}, false);
    EXPECT_EQ(untrusted.error, QNetworkReply::SslHandshakeFailedError);
    EXPECT_EQ(untrusted.sentence, QStringLiteral("The certificate of the proxy server %1 could not be verified.").arg(proxy.name()));
    EXPECT_EQ(proxy.heads().size(), 2);
}

// A proxy asking for Digest credentials gets them, in its scheme and never in the clear; wrong ones are told.
TEST_F(BoundedReplyTest, AProxyAskingForDigestCredentialsGetsThem)
{
    ConnectProxy proxy;
    proxy.requireDigest("user", "s3cret");
    server.script({"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"}, Ending::hold);
    {
        const ScopedEnvironment setting(proxy.systemSetting("user:s3cret"));
        const Outcome through = fetch(at(QLatin1String(TestCertificate::proxiedHost)));
        EXPECT_EQ(through.error, QNetworkReply::NoError) << through.sentence.toStdString();
        EXPECT_EQ(through.body, "ok");
    }
    ASSERT_EQ(proxy.heads().size(), 2);
    EXPECT_FALSE(proxy.heads()[0].contains("Proxy-Authorization"));
    EXPECT_TRUE(proxy.heads()[1].contains("\r\nProxy-Authorization: Digest username=\"user\"")) << proxy.heads()[1].toStdString();
    EXPECT_FALSE(proxy.heads()[1].contains("s3cret"));

    const ScopedEnvironment setting(proxy.systemSetting("user:wrong"));
    const Outcome refused = fetch(at(QLatin1String(TestCertificate::proxiedHost)));
    EXPECT_EQ(refused.error, QNetworkReply::ProxyAuthenticationRequiredError);
    EXPECT_EQ(refused.sentence, QStringLiteral("The proxy server %1 did not accept its user name and password.").arg(proxy.name()));
    EXPECT_EQ(server.connections(), 1);
}

// A request that gives up waiting names whom it waited for: a proxy that never opened the way, or the server at
// the other end of a way that is open (or of a direct connection).
TEST_F(BoundedReplyTest, ATimeOutNamesWhoWasWaitedFor)
{
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    const QString silentName = QStringLiteral("127.0.0.1:%1").arg(silent.serverPort());
    ConnectProxy working;
    const QString host = QLatin1String(TestCertificate::proxiedHost);
    const struct {
        const char* what;
        QByteArray proxy; // none: direct
        QUrl address;
        QString sentence;
        int serverHeads; // requests the server has read by the end (-1: not looked at)
        // Behind the proxy, long enough for a loaded machine to open the way first.
        int wait = 300;
    } cases[] = {
        {"a proxy that never answers", "http://" + silentName.toLatin1(), at(host), QStringLiteral("The proxy server %1 did not answer in time.").arg(silentName), 0},
        {"a server that never answers behind a working proxy", working.url(), at(host),
         QStringLiteral("The server %1 did not answer in time.").arg(host), 1, 10000},
        {"a server that never answers, directly", {}, direct(), QStringLiteral("The server 127.0.0.1 did not answer in time."), -1},
    };
    server.script({}, Ending::hold);
    for (const auto& c : cases) {
        const ScopedEnvironment setting({{"https_proxy", c.proxy.isEmpty() ? std::nullopt : std::optional(c.proxy)}, {"HTTPS_PROXY", std::nullopt},
                                         {"all_proxy", std::nullopt}, {"ALL_PROXY", std::nullopt}, {"no_proxy", std::nullopt}, {"NO_PROXY", std::nullopt}});
        QNetworkRequest request;
        request.setTransferTimeout(c.wait);
        const Outcome outcome = fetch(c.address, "GET", request);
        EXPECT_EQ(outcome.error, QNetworkReply::OperationCanceledError) << c.what;
        EXPECT_EQ(outcome.failure.toStdString(), c.sentence.toStdString()) << c.what;
        if (c.serverHeads >= 0) {
            EXPECT_EQ(server.heads().size(), c.serverHeads) << c.what;
        }
    }
}

// Nothing but this computer is spoken to in the clear: a plain http address elsewhere is refused before anything,
// the proxy included, hears of it.
TEST_F(BoundedReplyTest, PlainHttpGoesNowhereButThisComputer)
{
    ConnectProxy proxy;
    const ScopedEnvironment setting(proxy.systemSetting());
    const Outcome refused = fetch(QUrl(QStringLiteral("http://%1:%2/x").arg(QLatin1String(TestCertificate::proxiedHost)).arg(server.port())));
    EXPECT_EQ(refused.error, QNetworkReply::ProtocolUnknownError);
    EXPECT_EQ(refused.sentence, QStringLiteral("Vesk reaches cloud.vesk.test only over https."));
    EXPECT_TRUE(proxy.heads().isEmpty());
    EXPECT_EQ(server.connections(), 0);
}

TEST_F(BoundedReplyTest, AProxyThatRefusesSaysSoInItsOwnSentence)
{
    ConnectProxy proxy;
    const QString name = proxy.name();
    const struct {
        const char* what;
        QByteArray answer;
        QByteArray userInformation;
        QNetworkReply::NetworkError error;
        QString sentence;
    } cases[] = {
        {"a refusal", "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n", {}, QNetworkReply::ProxyConnectionRefusedError,
         QStringLiteral("The proxy server %1 refused the connection to cloud.vesk.test (status 403).")},
        {"a question for credentials", "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"p\"\r\n\r\n", {},
         QNetworkReply::ProxyAuthenticationRequiredError, QStringLiteral("The proxy server %1 asks for a user name and password.")},
        {"credentials refused", "HTTP/1.1 407 Proxy Authentication Required\r\n\r\n", "user:secret",
         QNetworkReply::ProxyAuthenticationRequiredError, QStringLiteral("The proxy server %1 did not accept its user name and password.")},
        {"a close without an answer", "", {}, QNetworkReply::ProxyConnectionClosedError,
         QStringLiteral("The proxy server %1 closed the connection without a readable answer.")},
        {"no HTTP", "SSH-2.0-Other\r\n\r\n", {}, QNetworkReply::ProxyConnectionClosedError,
         QStringLiteral("The proxy server %1 closed the connection without a readable answer.")},
        {"a head past the bound", "HTTP/1.1 200 OK\r\n" + QByteArray(3000, 'x').replace("x", "X-Filler: " + QByteArray(30, 'a') + "\r\n"), {},
         QNetworkReply::UnknownProxyError, QStringLiteral("The answer of the proxy server %1 could not be read.")},
        {"interim answers in place of the tunnel's", QByteArray("HTTP/1.1 100 Continue\r\n\r\n").repeated(1000), {}, QNetworkReply::UnknownProxyError,
         QStringLiteral("The answer of the proxy server %1 could not be read.")},
        {"a gateway that could not get through", "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n", {}, QNetworkReply::ProxyConnectionRefusedError,
         QStringLiteral("The proxy server %1 could not reach cloud.vesk.test (status 502).")},
        {"a secure connection the proxy spoilt", "HTTP/1.1 200 OK\r\n\r\nnot the server's answer\r\n", {},
         QNetworkReply::SslHandshakeFailedError, QStringLiteral("No secure connection to cloud.vesk.test could be made through the proxy server %1.")},
    };
    for (const auto& c : cases) {
        const ScopedEnvironment setting(proxy.systemSetting(c.userInformation));
        proxy.answerWith(c.answer);
        const Outcome outcome = fetch(at(QLatin1String(TestCertificate::proxiedHost)));
        EXPECT_EQ(outcome.error, c.error) << c.what;
        EXPECT_EQ(outcome.sentence, c.sentence.arg(name)) << c.what;
        // Credentials go only to a proxy that asks for them, in the scheme it asks for.
        EXPECT_FALSE(proxy.heads().last().contains("Proxy-Authorization")) << c.what;
    }

    // A proxy that is not there.
    QTcpServer gone;
    ASSERT_TRUE(gone.listen(QHostAddress::LocalHost, 0));
    const QByteArray goneURL = "http://127.0.0.1:" + QByteArray::number(gone.serverPort());
    gone.close();
    const ScopedEnvironment absent({{"https_proxy", goneURL}, {"HTTPS_PROXY", std::nullopt}, {"no_proxy", std::nullopt}, {"NO_PROXY", std::nullopt}});
    const Outcome outcome = fetch(at(QLatin1String(TestCertificate::proxiedHost)));
    EXPECT_EQ(outcome.error, QNetworkReply::ProxyConnectionRefusedError);
    EXPECT_EQ(outcome.sentence, QStringLiteral("The proxy server %1 refused the connection.").arg(QString::fromLatin1(goneURL.mid(7))));
    EXPECT_EQ(server.connections(), 0);
}

// A connection still opening when the application is torn down is stopped and its thread ended with it, so
// nothing of it runs while the process exits and destroys what it uses; an application made afterwards
// connects again.
TEST(BoundedReplyTeardown, NoConnectionThreadOutlivesTheApplication)
{
    QProcess program;
    startBuiltProgram(program, QStringLiteral("network_teardown"));
    ASSERT_TRUE(program.waitForFinished(60000));
    const QString said = QString::fromUtf8(program.readAllStandardOutput());
    EXPECT_EQ(program.exitCode(), 0) << said.toStdString();
    EXPECT_TRUE(said.startsWith(QStringLiteral("threads 1:"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("\nagain: The server 127.0.0.1 refused the connection.\n"))) << said.toStdString();
}

// A quit while the desktop's proxy lookup fetches a script from a server that never answers ends at once: the
// lookup cannot be stopped, and nothing waits for it, not even as the process exits.
TEST(BoundedReplyTeardown, AQuitNeverWaitsOnTheDesktopsProxyLookup)
{
    QTcpServer script; // takes the lookup's connection and never answers it
    ASSERT_TRUE(script.listen(QHostAddress::LocalHost, 0));
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY"}) environment.remove(QString::fromLatin1(name));
    // Not a setting Vesk reads for https: the desktop's lookup does, and fetches the script it names.
    environment.insert(QStringLiteral("http_proxy"), QStringLiteral("pac+http://127.0.0.1:%1/proxy.pac").arg(script.serverPort()));
    program.setProcessEnvironment(environment);
    startBuiltProgram(program, QStringLiteral("proxy_lookup_quit"));
    ASSERT_TRUE(script.waitForNewConnection(60000)) << "the lookup never asked for the script";
    program.write("quit\n");
    EXPECT_TRUE(ended(program)) << "the quit waited on the lookup";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    if (program.state() != QProcess::NotRunning) {
        program.kill();
        program.waitForFinished();
    }
}

} // namespace
} // namespace vesk::test
