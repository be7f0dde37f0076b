/*
 * Accepts clients on a loopback port, collects their request heads and hands the sockets on to
 * tunnels. accept() buffers what each client sends until a head is complete, logs it, and answers
 * 407 for as long as a required Digest proof is absent. The first head that gets past this check
 * goes to serve(), which sends the scripted answer, refuses the request or opens the tunnel. From
 * then on the proxy reads no more heads from that connection.
 */
#include "support/ConnectProxy.h"

#include "support/ProxyTunnel.h"
#include "support/TestCertificate.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpSocket>

#include <limits>
#include <stdexcept>

namespace vesk::test {
namespace {

const QByteArray realm = "vesk-test";
const QByteArray nonce = "4f1c0a9d2b7e";

// Digest authentication hashes the lower-case hex text of earlier hashes, not their raw bytes, so
// the hex form is returned.
QByteArray md5(const QByteArray& text)
{
    return QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex();
}

} // namespace

ConnectProxy::ConnectProxy(Transport transport)
{
    if (transport == Transport::tls) {
        auto server = std::make_unique<QSslServer>();
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(TestCertificate::shared().certificate);
        tls.setPrivateKey(TestCertificate::shared().key);
        tls.setPeerVerifyMode(QSslSocket::VerifyNone); // the proxy asks clients for no certificate
        server->setSslConfiguration(tls);
        // A client slow to shake hands on a busy machine is not dropped for it.
        server->setHandshakeTimeout(std::numeric_limits<int>::max());
        server_ = std::move(server);
    } else {
        server_ = std::make_unique<QTcpServer>();
    }
    connect(server_.get(), &QTcpServer::pendingConnectionAvailable, this, &ConnectProxy::accept);
    // Port 0 lets the system choose a free port, which port() reports once the server listens.
    if (!server_->listen(QHostAddress::LocalHost, 0)) throw std::runtime_error("The test proxy could not listen on 127.0.0.1.");
}

ConnectProxy::~ConnectProxy() = default;

QByteArray ConnectProxy::url(const QByteArray& userInformation) const
{
    // The server's own type tells the scheme: the cast gives null for a plain QTcpServer.
    const QByteArray scheme = qobject_cast<QSslServer*>(server_.get()) ? "https://" : "http://";
    return scheme + (userInformation.isEmpty() ? QByteArray() : userInformation + '@') + name().toLatin1();
}

QString ConnectProxy::name() const
{
    return QStringLiteral("127.0.0.1:%1").arg(port());
}

ScopedEnvironment::Values ConnectProxy::systemSetting(const QByteArray& userInformation) const
{
    const QByteArray proxy = url(userInformation);
    return {{"https_proxy", proxy}, {"http_proxy", proxy}, {"HTTPS_PROXY", std::nullopt}, {"HTTP_PROXY", std::nullopt},
            {"all_proxy", std::nullopt}, {"ALL_PROXY", std::nullopt}, {"no_proxy", std::nullopt}, {"NO_PROXY", std::nullopt}};
}

void ConnectProxy::requireDigest(const QByteArray& user, const QByteArray& password)
{
    digest_ = {{user, password}};
}

void ConnectProxy::accept()
{
    // One signal may stand for several waiting connections, so the queue is emptied.
    while (QTcpSocket* client = server_->nextPendingConnection()) {
        // Shared with the handler below, so the buffer outlives this call and keeps a partial head
        // between two reads.
        auto read = std::make_shared<QByteArray>();
        connect(client, &QTcpSocket::readyRead, this, [this, client, read] {
            *read += client->readAll();
            // Heads are read one after another while the proxy asks for credentials on the same connection.
            while (true) {
                const qsizetype end = read->indexOf("\r\n\r\n");
                if (end < 0) return;
                const QByteArray head = read->left(end + 4);
                read->remove(0, end + 4);
                heads_.append(head);
                // A scripted answer takes precedence over the Digest demand, so such a client sees
                // no challenge.
                if (!answer_ && digest_ && !proves(head)) {
                    client->write("HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Digest realm=\"" + realm + "\", nonce=\"" + nonce
                                  + "\", qop=\"auth\", algorithm=MD5\r\nContent-Length: 0\r\n\r\n");
                    // The connection stays open for the retry, whose head may already be in the
                    // buffer.
                    continue;
                }
                // Must come before serve(): bytes that follow belong to the tunnel, and this
                // handler would otherwise take them for another head. Whatever was already read
                // past the head is passed on as the rest.
                QObject::disconnect(client, &QTcpSocket::readyRead, this, nullptr);
                serve(client, head.chopped(4), *read);
                return;
            }
        });
        connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
    }
}

// Recomputes the response the client should have sent, from the stored user and password and the
// fields it supplied, and compares the two. A head without a Digest header proves nothing.
bool ConnectProxy::proves(const QByteArray& head) const
{
    const QRegularExpression line(QStringLiteral("\r\nProxy-Authorization: Digest ([^\r]*)"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch found = line.match(QString::fromLatin1(head));
    if (!found.hasMatch()) return false;
    QHash<QByteArray, QByteArray> field;
    const QRegularExpression pair(QStringLiteral("(\\w+)=(\"([^\"]*)\"|[^,\\s]*)"));
    for (const QRegularExpressionMatch& match : pair.globalMatch(found.captured(1))) {
        // The third group is null for an unquoted value: nc=00000001 comes from the second group,
        // while uri="host:443" comes from the third, without its quotes.
        field.insert(match.captured(1).toLatin1(), (match.captured(3).isNull() ? match.captured(2) : match.captured(3)).toLatin1());
    }
    const QByteArray method = head.left(head.indexOf(' '));
    const QByteArray known = md5(digest_->first + ':' + realm + ':' + digest_->second);
    const QByteArray asked = md5(method + ':' + field.value("uri"));
    // The fixed "auth" matches the only qop the challenge offers.
    const QByteArray expected = md5(known + ':' + nonce + ':' + field.value("nc") + ':' + field.value("cnonce") + ":auth:" + asked);
    return field.value("username") == digest_->first && field.value("nonce") == nonce && field.value("response") == expected;
}

void ConnectProxy::serve(QTcpSocket* client, const QByteArray& head, const QByteArray& rest)
{
    const QList<QByteArray> line = head.left(head.indexOf('\r')).split(' ');
    const QByteArray target = line.value(1);
    // "CONNECT host:443 HTTP/1.1" gives 443. The last colon is used, since an IPv6 address has
    // colons of its own. A port that is absent, not a number or above 65535 becomes 0 and is
    // refused below.
    const quint16 port = target.mid(target.lastIndexOf(':') + 1).toUShort();
    if (answer_ || line.value(0) != "CONNECT" || port == 0) {
        // An answer set to no bytes still counts as set, so nothing is written before the close.
        // disconnectFromHost() sends pending bytes first.
        client->write(answer_.value_or("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n"));
        client->disconnectFromHost();
        return;
    }
    ProxyTunnel::open(client, port, "HTTP/1.1 200 Connection established\r\n\r\n", "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n", rest);
}

} // namespace vesk::test
