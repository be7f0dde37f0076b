/*
 * Speaks the proxy's side of SOCKS 4, 4a and 5 on a free local port, and records what clients ask
 * for. accept() gives each client its own buffer, step and credentials, and advance() consumes one
 * complete message at a time from that buffer. Once the target is known, connectTo() notes the
 * request and either refuses it or hands the client to ProxyTunnel. Messages may arrive in
 * fragments, so nothing is consumed until a whole one is there.
 */
#include "support/SocksProxy.h"

#include "support/ProxyTunnel.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QtEndian>

#include <memory>
#include <stdexcept>

namespace vesk::test {
namespace {

enum Step { greeting, credentials, request };

// Ports travel with the high byte first: 0x01 0xbb is 443. The caller must have checked that two
// bytes are there.
quint16 portAt(const QByteArray& bytes, qsizetype at)
{
    return qFromBigEndian<quint16>(bytes.constData() + at);
}

} // namespace

SocksProxy::SocksProxy()
{
    connect(&server_, &QTcpServer::pendingConnectionAvailable, this, &SocksProxy::accept);
    if (!server_.listen(QHostAddress::LocalHost, 0)) throw std::runtime_error("The test SOCKS proxy could not listen on 127.0.0.1.");
}

QString SocksProxy::name() const
{
    return QStringLiteral("127.0.0.1:%1").arg(server_.serverPort());
}

void SocksProxy::accept()
{
    while (QTcpSocket* client = server_.nextPendingConnection()) {
        // The handler's captures share ownership of this state, so it lives on between reads after
        // accept() returns.
        auto read = std::make_shared<QByteArray>();
        auto step = std::make_shared<int>(greeting);
        auto given = std::make_shared<QByteArray>();
        connect(client, &QTcpSocket::readyRead, this, [this, client, read, step, given] {
            *read += client->readAll();
            // A client may send several messages at once, so this repeats until advance() needs
            // more bytes or is done with the client.
            while (advance(client, *read, *step, *given)) {
            }
        });
        connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
    }
}

bool SocksProxy::advance(QTcpSocket* client, QByteArray& read, int& step, QByteArray& given)
{
    if (read.isEmpty()) return false;
    // SOCKS 4 and 4a: one request, the user's name and perhaps the host name each ending in a zero byte.
    if (step == greeting && read[0] == 4) {
        // The user's name starts at byte 8, after the version, the command, two bytes of port and
        // four of address.
        const qsizetype userEnd = read.indexOf('\0', 8);
        if (read.size() < 9 || userEnd < 0) return false;
        // An address of 0.0.0.x with x not zero marks SOCKS 4a: the host name follows the user's
        // name.
        const bool named = read[4] == 0 && read[5] == 0 && read[6] == 0 && read[7] != 0;
        const qsizetype hostEnd = named ? read.indexOf('\0', userEnd + 1) : userEnd;
        if (hostEnd < 0) return false;
        const QByteArray host = named ? read.mid(userEnd + 1, hostEnd - userEnd - 1)
                                      : QHostAddress(qFromBigEndian<quint32>(read.constData() + 4)).toString().toLatin1();
        const QByteArray user = read.mid(8, userEnd - 8);
        // From here on the client's bytes belong to the tunnel; a handler left connected would
        // take them away.
        disconnect(client, &QTcpSocket::readyRead, this, nullptr);
        connectTo(client, named ? "socks4a" : "socks4", host, portAt(read, 2), user.isEmpty() ? QByteArray() : user + ':', read.mid(hostEnd + 1));
        return false;
    }
    if (step == greeting) {
        // The second byte counts the methods offered: 05 02 00 02 is complete at 2 + 2 = 4 bytes.
        if (read.size() < 2 || read.size() < 2 + quint8(read[1])) return false;
        const bool five = read[0] == 5;
        const QByteArray methods = read.mid(2, quint8(read[1]));
        read.remove(0, 2 + methods.size());
        // Method 2 is a user name and password, 0 is no authentication. With a user set, a client
        // that does not offer 2 is turned away.
        const char method = user_ ? 2 : 0;
        if (!five || !methods.contains(method)) {
            client->write(QByteArray("\x05\xff", 2));
            client->disconnectFromHost();
            return false;
        }
        client->write(QByteArray("\x05", 1) + method);
        step = user_ ? credentials : request;
        return true;
    }
    if (step == credentials) {
        if (read.size() < 2) return false;
        const int userLength = quint8(read[1]);
        // Each length must have arrived before it is used: user "ab" and password "xyz" need 3 + 2
        // + 3 = 8 bytes.
        if (read.size() < 3 + userLength) return false;
        const int passwordLength = quint8(read[2 + userLength]);
        if (read.size() < 3 + userLength + passwordLength) return false;
        const QByteArray user = read.mid(2, userLength);
        const QByteArray password = read.mid(3 + userLength, passwordLength);
        read.remove(0, 3 + userLength + passwordLength);
        given = user + ':' + password;
        const bool accepted = user == user_->first && password == user_->second;
        // In the reply to credentials a zero status means accepted, and anything else refused.
        client->write(QByteArray("\x01", 1) + (accepted ? '\0' : '\1'));
        if (!accepted) {
            // Refused credentials are recorded too, so a test can see what the client sent.
            requests_.append("socks5 refused " + given);
            client->disconnectFromHost();
            return false;
        }
        step = request;
        return true;
    }
    // A SOCKS 5 request: an IPv4 address, a name or an IPv6 address, then the port.
    if (read.size() < 5) return false;
    const char type = read[3];
    // A name is preceded by its length, so "example.org" takes 1 + 11 = 12 bytes, while IPv4 takes
    // 4 and IPv6 takes 16.
    const qsizetype hostLength = type == 1 ? 4 : type == 4 ? 16 : 1 + quint8(read[4]);
    if (read.size() < 4 + hostLength + 2) return false;
    QByteArray host;
    if (type == 1) host = QHostAddress(qFromBigEndian<quint32>(read.constData() + 4)).toString().toLatin1();
    if (type == 4) host = QHostAddress(reinterpret_cast<const quint8*>(read.constData() + 4)).toString().toLatin1();
    if (type == 3) host = read.mid(5, hostLength - 1);
    disconnect(client, &QTcpSocket::readyRead, this, nullptr);
    // Bytes sent early, behind the request, go along so that they are not lost.
    connectTo(client, "socks5", host, portAt(read, 4 + hostLength), given, read.mid(4 + hostLength + 2));
    return false;
}

void SocksProxy::connectTo(QTcpSocket* client, const QByteArray& version, const QByteArray& host, quint16 port, const QByteArray& given,
                           const QByteArray& rest)
{
    // An entry reads like "socks5 example.org:443 user:password", with the last part left out when
    // no credentials were given.
    requests_.append(version + ' ' + host + ':' + QByteArray::number(port) + (given.isEmpty() ? QByteArray() : ' ' + given));
    const bool four = version.startsWith("socks4");
    // The replies contain zero bytes, so their lengths are given explicitly; otherwise they would
    // end at the first zero.
    const QByteArray granted = four ? QByteArray("\x00\x5a\0\0\0\0\0\0", 8) : QByteArray("\x05\x00\x00\x01\0\0\0\0\0\0", 10);
    const QByteArray refused = four ? QByteArray("\x00\x5b\0\0\0\0\0\0", 8) : QByteArray("\x05\x05\x00\x01\0\0\0\0\0\0", 10);
    if (refuse_) {
        // Not allowed by its rules, rather than unreachable.
        client->write(four ? refused : QByteArray("\x05\x02\x00\x01\0\0\0\0\0\0", 10));
        client->disconnectFromHost();
        return;
    }
    ProxyTunnel::open(client, port, granted, refused, rest);
}

} // namespace vesk::test
