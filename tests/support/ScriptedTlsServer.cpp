/*
 * Replays a fixed list of byte pieces to each TLS client that connects to a free local port. A
 * connection's bytes are gathered until the blank line that ends the request's head; then send()
 * and whenSent() take turns through timers until no piece is left. The thread's event loop drives
 * it all, so a test must keep that loop running.
 */
#include "support/ScriptedTlsServer.h"

#include "support/TestCertificate.h"

#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>

#include <limits>
#include <memory>
#include <stdexcept>

#include <sys/socket.h>

namespace vesk::test {
namespace {

// Long enough for the client to have read the piece before the next, on any machine; the outcome never
// depends on it.
constexpr int pause = 10;

} // namespace

ScriptedTlsServer::ScriptedTlsServer()
{
    const TestCertificate& certificate = TestCertificate::shared();
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(certificate.certificate);
    tls.setPrivateKey(certificate.key);
    tls.setPeerVerifyMode(QSslSocket::VerifyNone); // the server asks clients for no certificate
    server_.setSslConfiguration(tls);
    // The longest timeout there is, so a client that is slow with its handshake is not dropped.
    server_.setHandshakeTimeout(std::numeric_limits<int>::max());
    connect(&server_, &QTcpServer::pendingConnectionAvailable, this, &ScriptedTlsServer::accept);
    if (!server_.listen(QHostAddress::LocalHost, 0)) throw std::runtime_error("The scripted server could not listen on 127.0.0.1.");
}

QUrl ScriptedTlsServer::origin() const
{
    return QUrl(QStringLiteral("https://127.0.0.1:%1").arg(port()));
}

// Call this before the request arrives: the pieces are copied once the head is complete, while the
// ending is read only after the last piece.
void ScriptedTlsServer::script(const QList<QByteArray>& pieces, Ending ending)
{
    pieces_ = pieces;
    ending_ = ending;
}

void ScriptedTlsServer::accept()
{
    while (auto* socket = qobject_cast<QSslSocket*>(server_.nextPendingConnection())) {
        ++connections_;
        auto read = std::make_shared<QByteArray>();
        connect(socket, &QSslSocket::readyRead, this, [this, socket, read] {
            *read += socket->readAll();
            const qsizetype end = read->indexOf("\r\n\r\n");
            if (end < 0) return;
            // One request is answered per connection; whatever follows the head is read and
            // dropped.
            QObject::disconnect(socket, &QSslSocket::readyRead, this, nullptr);
            connect(socket, &QSslSocket::readyRead, socket, [socket] { socket->readAll(); });
            heads_.append(read->left(end + 4));
            send(socket, pieces_);
        });
        connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void ScriptedTlsServer::send(QSslSocket* socket, QList<QByteArray> pieces)
{
    if (pieces.isEmpty()) {
        switch (ending_) {
        case Ending::closeNotice: socket->disconnectFromHost(); break;
        // Shutting the descriptor down directly bypasses QSslSocket, which would otherwise send
        // the close notice first.
        case Ending::cut: ::shutdown(int(socket->socketDescriptor()), SHUT_WR); break;
        case Ending::hold: break;
        }
        return;
    }
    socket->write(pieces.takeFirst());
    // The socket is the timer's context, so a client that leaves cancels the pieces still to come.
    whenSent(socket, [this, socket, pieces] { QTimer::singleShot(pause, socket, [this, socket, pieces] { send(socket, pieces); }); });
}

void ScriptedTlsServer::whenSent(QSslSocket* socket, const std::function<void()>& then)
{
    // Both buffers count: bytes not yet encrypted, and encrypted bytes not yet handed to the
    // system.
    if (socket->bytesToWrite() == 0 && socket->encryptedBytesToWrite() == 0) {
        then();
        return;
    }
    QTimer::singleShot(1, socket, [this, socket, then] { whenSent(socket, then); });
}

} // namespace vesk::test
