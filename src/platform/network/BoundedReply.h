#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslSocket>

class QIODevice;

namespace vesk {

// One HTTP/1.1 exchange on a connection of its own, closed after the answer. Unlike Qt's own client it bounds
// what it keeps of the answer's head: a status line and header block (trailers included) past
// `maximumHeadBytes`, or a head that is not HTTP or frames its body in a way that cannot be read strictly, ends
// the reply with no status, as an answer nothing can be made of. Nothing is kept between exchanges;
// certificates are always verified; redirects are answers. The proxy the system names for the address is
// used: an HTTP proxy through a CONNECT tunnel, a SOCKS proxy through Qt's socket.
class BoundedReply : public QNetworkReply {
    Q_OBJECT
public:
    static constexpr qsizetype maximumHeadBytes = 64 * 1024;

    // Starts at once. A body device must stay open until the reply has finished.
    BoundedReply(const QNetworkRequest& request, const QByteArray& method, QIODevice* body,
                 const QList<QSslCertificate>& authorities, QObject* parent = nullptr);

    void abort() override;
    qint64 bytesAvailable() const override;
    bool isSequential() const override { return true; }

    // The answer was no HTTP answer, its head was too large, or its framing could not be read.
    bool unexpectedAnswer() const { return unexpected_; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    enum class Stage { proxy, connecting, sending, head, body, chunkSize, chunkData, chunkEnd, trailers, done };
    enum class HeadRead { partial, whole, tooLarge };

    void openTunnel();
    bool readTunnelAnswer();
    void connected();
    void sendMore();
    void receive();
    HeadRead takeHead();
    bool readHead();
    bool readBody();
    void deliver(QByteArray bytes);
    void socketFailed(QAbstractSocket::SocketError error);
    void closed();
    void fail(NetworkError code, const QString& sentence);
    void refuseAnswer();
    void complete();
    void end();
    QString proxyName() const;

    QSslSocket socket_;
    QNetworkProxy proxy_; // an HTTP proxy tunnelled through here, else none
    QByteArray method_;
    QIODevice* body_;
    qint64 bodySize_ = 0;
    qint64 sent_ = 0;
    Stage stage_ = Stage::connecting;
    bool tls_ = false;
    bool closeNotified_ = false;
    QByteArray inbound_;
    QByteArray head_;
    QByteArray delivered_;
    qint64 bodyLeft_ = -1; // -1: until the connection closes
    bool unexpected_ = false;
};

} // namespace vesk
