#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSslServer>
#include <QUrl>

#include <functional>

class QSslSocket;

namespace vesk::test {

// A TLS server on 127.0.0.1 with the shared test certificate that answers every request with scripted bytes: it
// reads the request's head, sends each piece on its own once the one before has left, and then ends the
// connection as told.
class ScriptedTlsServer : public QObject {
    Q_OBJECT
public:
    enum class Ending {
        closeNotice, // TLS's close notice, then the connection's close
        cut,         // the connection's close alone, as a cut on the way would look
        hold,        // the connection stays open
    };

    ScriptedTlsServer();

    // "https://127.0.0.1:<port>".
    QUrl origin() const;
    quint16 port() const { return server_.serverPort(); }
    void script(const QList<QByteArray>& pieces, Ending ending);

    // The heads of the requests read, and how many connections were opened.
    const QList<QByteArray>& heads() const { return heads_; }
    int connections() const { return connections_; }

private:
    void accept();
    void send(QSslSocket* socket, QList<QByteArray> pieces);
    void whenSent(QSslSocket* socket, const std::function<void()>& then);

    QSslServer server_;
    QList<QByteArray> pieces_;
    Ending ending_ = Ending::closeNotice;
    QList<QByteArray> heads_;
    int connections_ = 0;
};

} // namespace vesk::test
