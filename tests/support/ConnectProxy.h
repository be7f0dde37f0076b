#pragma once

#include "support/ScopedEnvironment.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTcpServer>

#include <optional>

class QTcpSocket;

namespace vesk::test {

// An HTTP proxy on 127.0.0.1 that logs the head of every request it reads and opens each CONNECT tunnel to the
// named port on 127.0.0.1, whatever host it names; or, once told to answer, answers every request with those
// bytes and closes.
class ConnectProxy : public QObject {
    Q_OBJECT
public:
    ConnectProxy();

    // "http://[user information@]127.0.0.1:<port>".
    QByteArray url(const QByteArray& userInformation = {}) const;
    // The environment of a system whose proxy for every address is this one.
    ScopedEnvironment::Values systemSetting(const QByteArray& userInformation = {}) const;
    // Answers every later request with these bytes (none: closes without a word) instead of tunnelling.
    void answerWith(const QByteArray& bytes) { answer_ = bytes; }

    const QList<QByteArray>& heads() const { return heads_; }

private:
    void accept();
    void serve(QTcpSocket* client, const QByteArray& head, const QByteArray& rest);

    QTcpServer server_;
    std::optional<QByteArray> answer_;
    QList<QByteArray> heads_;
};

} // namespace vesk::test
