#pragma once

#include "platform/network/NetworkSessionConfiguration.h"

#include <QByteArray>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <memory>

class QIODevice;
class QSocketNotifier;

namespace vesk {

class CurlConnection;

// One HTTP/1.1 exchange on a connection of its own, closed after the answer. Unlike Qt's own client it bounds
// what it keeps of the answer's head: a status line and header block (trailers included) past
// `maximumHeadBytes`, or a head that is not HTTP or frames its body in a way that cannot be read strictly, ends
// the reply with no status, as an answer nothing can be made of. Nothing is kept between exchanges;
// certificates are always verified; redirects are answers. The connection goes through the proxy the system
// names for the address (see ProxyRoute and CurlConnection), found and opened off the main thread.
class BoundedReply : public QNetworkReply {
    Q_OBJECT
public:
    static constexpr qsizetype maximumHeadBytes = 64 * 1024;

    // Starts at once. A body device must stay open until the reply has finished.
    BoundedReply(const QNetworkRequest& request, const QByteArray& method, QIODevice* body,
                 const NetworkSessionConfiguration& configuration, QObject* parent = nullptr);
    ~BoundedReply() override;

    void abort() override;
    qint64 bytesAvailable() const override;
    bool isSequential() const override { return true; }

    // The answer was no HTTP answer, its head was too large, or its framing could not be read.
    bool unexpectedAnswer() const { return unexpected_; }
    // The sentence for a request that waited too long, naming who it waited for: the desktop's proxy lookup,
    // the proxy, or the server.
    QString timedOutSentence() const;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    struct Opening;
    enum class Stage { opening, sending, head, body, chunkSize, chunkData, chunkEnd, trailers, done };
    enum class HeadRead { partial, whole, tooLarge };

    void opened();
    void sendHead();
    void flush();
    void readAvailable();
    void receive();
    HeadRead takeHead();
    bool readHead();
    bool readBody();
    void deliver(QByteArray bytes);
    void closed();
    void fail(NetworkError code, const QString& sentence);
    void refuseAnswer();
    void complete();
    void end();

    std::shared_ptr<Opening> opening_;
    std::unique_ptr<CurlConnection> connection_;
    QSocketNotifier* readable_ = nullptr;
    QSocketNotifier* writable_ = nullptr;
    QByteArray outbound_;
    QByteArray method_;
    QIODevice* body_;
    qint64 bodySize_ = 0;
    qint64 sent_ = 0;
    Stage stage_ = Stage::opening;
    bool tls_ = false;
    QByteArray inbound_;
    QByteArray head_;
    QByteArray delivered_;
    qint64 bodyLeft_ = -1; // -1: until the connection closes
    bool unexpected_ = false;
};

} // namespace vesk
