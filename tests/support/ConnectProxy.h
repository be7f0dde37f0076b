#pragma once

#include "support/ScopedEnvironment.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTcpServer>

#include <memory>
#include <optional>

class QTcpSocket;

namespace vesk::test {

// An HTTP proxy on 127.0.0.1, spoken to in the clear or over TLS with the shared test certificate, that logs
// the head of every request it reads and opens each CONNECT tunnel to the named port on 127.0.0.1, whatever host
// it names; or, once told to answer, answers every request with those bytes and closes. Told to, it asks for
// Digest credentials first and tunnels only for a request that proves them.
class ConnectProxy : public QObject {
    Q_OBJECT
public:
    enum class Transport { plain, tls };

    explicit ConnectProxy(Transport transport = Transport::plain);
    ~ConnectProxy() override;

    // "http://[user information@]127.0.0.1:<port>" ("https://" over TLS).
    QByteArray url(const QByteArray& userInformation = {}) const;
    // "127.0.0.1:<port>", as sentences name the proxy.
    QString name() const;
    quint16 port() const { return server_->serverPort(); }
    // The environment of a system whose proxy for every address is this one.
    ScopedEnvironment::Values systemSetting(const QByteArray& userInformation = {}) const;
    // Answers every later request with these bytes (none: closes without a word) instead of tunnelling.
    void answerWith(const QByteArray& bytes) { answer_ = bytes; }
    // Tunnels only for requests that answer a Digest challenge with this user and password.
    void requireDigest(const QByteArray& user, const QByteArray& password);

    const QList<QByteArray>& heads() const { return heads_; }

private:
    void accept();
    void serve(QTcpSocket* client, const QByteArray& head, const QByteArray& rest);
    bool proves(const QByteArray& head) const;

    std::unique_ptr<QTcpServer> server_;
    std::optional<QByteArray> answer_;
    std::optional<QPair<QByteArray, QByteArray>> digest_;
    QList<QByteArray> heads_;
};

} // namespace vesk::test
