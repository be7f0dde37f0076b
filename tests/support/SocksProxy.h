#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTcpServer>

#include <optional>

class QTcpSocket;

namespace vesk::test {

// A SOCKS 4, 4a and 5 proxy on 127.0.0.1 that logs every request it reads as "<version> <host>:<port>" (the
// host as the client named it: a name or an address), followed by " <user>:<password>" when the client gave
// them, and opens each tunnel to the port on 127.0.0.1 whatever host it names. Told to, it asks SOCKS 5
// clients for a user name and password, or refuses every request.
class SocksProxy : public QObject {
    Q_OBJECT
public:
    SocksProxy();

    // "127.0.0.1:<port>".
    QString name() const;
    QByteArray url(const QByteArray& scheme) const { return scheme + "://" + name().toLatin1(); }
    void requireUser(const QByteArray& user, const QByteArray& password) { user_ = {{user, password}}; }
    void refuseEverything() { refuse_ = true; }

    const QList<QByteArray>& requests() const { return requests_; }

private:
    void accept();
    // Reads what it can of the client's handshake from `read`; false once the client is served or turned away.
    bool advance(QTcpSocket* client, QByteArray& read, int& step, QByteArray& credentials);
    void connectTo(QTcpSocket* client, const QByteArray& version, const QByteArray& host, quint16 port, const QByteArray& credentials,
                   const QByteArray& rest);

    QTcpServer server_;
    std::optional<QPair<QByteArray, QByteArray>> user_;
    bool refuse_ = false;
    QList<QByteArray> requests_;
};

} // namespace vesk::test
