/*
 * Serves scripted HTTP answers on a loopback port and records the requests it gets. Tests fill
 * routes_ through answer(), answerJson() or a JSON scenario. accept() keeps a Connection for each
 * socket, readFrom() cuts its bytes into whole requests, and respond() looks up the first matching
 * route and writes, delays or holds the answer. Everything is driven by socket signals, so the
 * event loop must run for a request to be answered.
 */
#include "support/FakeCloudService.h"

#include <QCryptographicHash>
#include <QSslConfiguration>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <limits>
#include <stdexcept>

namespace vesk::test {

// One client's socket with the bytes not yet taken as a request. Once held is set it stays set,
// and no further request on that connection is read.
struct FakeCloudService::Connection {
    QTcpSocket* socket = nullptr;
    QByteArray buffer;
    bool held = false;
};

namespace {

QByteArray statusReason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 302: return "Found";
    case 404: return "Not Found";
    default: return "Status";
    }
}

} // namespace

FakeCloudService::FakeCloudService(std::optional<TestCertificate> certificate, QObject* parent)
    : QObject(parent)
{
    if (certificate) {
        auto server = std::make_unique<QSslServer>();
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(certificate->certificate);
        tls.setPrivateKey(certificate->key);
        tls.setPeerVerifyMode(QSslSocket::VerifyNone); // the service does not ask clients for certificates
        server->setSslConfiguration(tls);
        // A client on a starved machine may say hello late; the service never hangs up on it for that.
        server->setHandshakeTimeout(std::numeric_limits<int>::max());
        server_ = std::move(server);
        secure_ = true;
    } else {
        server_ = std::make_unique<QTcpServer>();
    }
    connect(server_.get(), &QTcpServer::pendingConnectionAvailable, this, &FakeCloudService::accept);
    if (!server_->listen(QHostAddress::LocalHost, 0)) throw std::runtime_error("The fake cloud service could not listen on 127.0.0.1.");
}

FakeCloudService::~FakeCloudService()
{
    for (auto& [socket, connection] : connections_) {
        // Signals are cut first because abort() emits disconnected, whose handler would erase from
        // the map being looped over.
        QObject::disconnect(socket, nullptr, this, nullptr);
        socket->abort();
    }
}

QUrl FakeCloudService::origin() const
{
    return QUrl(QStringLiteral("%1://127.0.0.1:%2").arg(secure_ ? QStringLiteral("https") : QStringLiteral("http")).arg(server_->serverPort()));
}

// Routes are tried in the order they were added. A positive count is used up by matches and the
// route is then passed over, so a route with times 2 followed by a second one for the same path
// answers twice and then gives way. A negative count does not run out.
void FakeCloudService::answer(const QByteArray& method, const QString& path, Answer answer, int times)
{
    routes_.append(Route{method, path, std::move(answer), times});
}

void FakeCloudService::answerJson(const QByteArray& method, const QString& path, const QByteArray& json, int status, int times)
{
    Answer made;
    made.status = status;
    made.headers = {{"Content-Type", "application/json"}};
    made.body = json;
    answer(method, path, made, times);
}

void FakeCloudService::goAway()
{
    server_->close();
    QList<QTcpSocket*> sockets;
    // Copied out first, since each abort() removes its entry from connections_.
    for (const auto& [socket, connection] : connections_) sockets.append(socket);
    for (QTcpSocket* socket : sockets) socket->abort();
}

void FakeCloudService::clear()
{
    routes_.clear();
    requests_.clear();
}

void FakeCloudService::loadScenario(const QByteArray& scenario)
{
    // Without exceptions, malformed JSON gives a discarded value, which is not an object, so it
    // ends in the same error as a wrong shape.
    const auto json = nlohmann::json::parse(scenario.toStdString(), nullptr, false);
    if (!json.is_object() || !json.contains("routes") || !json["routes"].is_array()) {
        throw std::runtime_error("A scenario is a JSON object with a list of routes.");
    }
    for (const auto& route : json["routes"]) {
        Answer made;
        // Left-out fields fall back to defaults: a route with only a path answers GET with 200 and
        // an empty body, without limit.
        made.status = route.value("status", 200);
        // The first of json, text, base64 and fill decides the body; only json brings its own
        // Content-Type.
        if (route.contains("json")) {
            made.body = QByteArray::fromStdString(route["json"].dump());
            made.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
        } else if (route.contains("text")) {
            made.body = QByteArray::fromStdString(route["text"].get<std::string>());
        } else if (route.contains("base64")) {
            made.body = QByteArray::fromBase64(QByteArray::fromStdString(route["base64"].get<std::string>()));
        } else if (route.contains("fill")) {
            // Makes big bodies from a short scenario: count 3 with byte 65 gives "AAA".
            made.body = QByteArray(route["fill"].value("count", 0), char(route["fill"].value("byte", 0)));
        }
        if (route.contains("headers")) {
            for (const auto& [name, value] : route["headers"].items()) {
                made.headers.append(qMakePair(QByteArray::fromStdString(name), QByteArray::fromStdString(value.get<std::string>())));
            }
        }
        made.hold = route.value("hold", false);
        made.sendBeforeHold = route.value("sendBeforeHold", qint64(0));
        made.receipt = route.value("receipt", false);
        made.delayMs = route.value("delayMs", 0);
        answer(QByteArray::fromStdString(route.value("method", std::string("GET"))),
               QString::fromStdString(route.value("path", std::string("/"))), made, route.value("times", -1));
    }
}

QString FakeCloudService::captureID(int n)
{
    // For example, 26 becomes "1a" behind 46 zeros.
    return QString::number(n, 16).rightJustified(48, QLatin1Char('0'));
}

QByteArray FakeCloudService::captureJson(const QString& id, const QString& mime, qint64 size) const
{
    return QStringLiteral(R"({"id":"%1","name":"Capture %1","mime":"%2","size":%3,"created_at":1700000000,"shareURL":"%4/s/%1"})")
        .arg(id, mime)
        .arg(size)
        .arg(origin().toString())
        .toUtf8();
}

void FakeCloudService::accept()
{
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
        auto connection = std::make_unique<Connection>();
        connection->socket = socket;
        // The map owns the connection through a pointer, so its address holds until the
        // disconnected handler erases it, after cutting the signals that use it.
        Connection* raw = connection.get();
        connections_[socket] = std::move(connection);
        connect(socket, &QTcpSocket::readyRead, this, [this, raw] { readFrom(*raw); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            QObject::disconnect(socket, nullptr, this, nullptr);
            connections_.erase(socket);
            socket->deleteLater();
        });
        // Bytes that came in before readyRead was connected would otherwise wait for the next
        // signal.
        if (socket->bytesAvailable() > 0) readFrom(*raw);
    }
}

// Takes as many whole requests from the buffer as it holds, since one read may bring part of a
// request or several at once.
void FakeCloudService::readFrom(Connection& connection)
{
    connection.buffer += connection.socket->readAll();
    while (!connection.held) {
        const qsizetype end = connection.buffer.indexOf("\r\n\r\n");
        if (end < 0) return;
        const QList<QByteArray> lines = connection.buffer.left(end).split('\n');
        const QList<QByteArray> start = lines.value(0).trimmed().split(' ');
        Request request;
        request.method = start.value(0);
        const QByteArray target = start.value(1);
        const qsizetype question = target.indexOf('?');
        request.path = QString::fromUtf8(question < 0 ? target : target.left(question));
        request.query = question < 0 ? QString() : QString::fromUtf8(target.mid(question + 1));
        // Names are stored in lower case so that lookups do not depend on how the client wrote
        // them. Trimming also removes the carriage return left by the split.
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0) request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
        }
        const qint64 length = request.headers.value("content-length", "0").toLongLong();
        // Nothing is removed until the body is complete; the head is simply parsed again at the
        // next read. A head ending at 100 with a length of 50 needs 154 bytes.
        if (connection.buffer.size() < end + 4 + length) return;
        const QByteArray body = connection.buffer.mid(end + 4, length);
        connection.buffer.remove(0, end + 4 + length);
        request.bodySize = body.size();
        request.bodySha256 = QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex();
        // Size and hash are kept for each body, the bytes themselves only up to the limit.
        if (body.size() <= keptBodyBytes) request.body = body;
        requests_.append(request);
        // Emitted before the route is looked up, so a directly connected slot can still add the
        // route that answers this request.
        Q_EMIT requestReceived(request);
        respond(connection, request, body);
    }
}

// Lets answers written before the port is known carry the service's own address.
QByteArray FakeCloudService::withOrigin(QByteArray text) const
{
    return text.replace("{origin}", origin().toString().toUtf8());
}

void FakeCloudService::respond(Connection& connection, const Request& request, const QByteArray& body)
{
    Answer chosen;
    // Stands as the answer when no route matches or all matching ones are used up.
    chosen.status = 404;
    chosen.headers = {{"Content-Type", "application/json"}};
    chosen.body = R"({"error":"not_found","message":"No such route."})";
    for (Route& route : routes_) {
        if (route.method == request.method && route.path == request.path && route.remaining != 0) {
            if (route.remaining > 0) --route.remaining;
            chosen = route.answer;
            break;
        }
    }
    if (chosen.receipt) {
        // Derived from the body's hash, so the same upload gets the same id each time. The
        // {origin} in the receipt is filled in below.
        const QString id = QString::fromLatin1(request.bodySha256.left(48));
        chosen.body = QStringLiteral(R"({"id":"%1","size":%2,"shareURL":"{origin}/s/%1"})").arg(id).arg(body.size()).toUtf8();
        chosen.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    }
    // Replaced before the length is counted, as the address changes the size.
    const QByteArray content = withOrigin(chosen.body);

    QByteArray head = "HTTP/1.1 " + QByteArray::number(chosen.status) + ' ' + statusReason(chosen.status) + "\r\n";
    bool lengthGiven = false;
    for (const auto& [name, value] : chosen.headers) {
        lengthGiven = lengthGiven || name.toLower() == "content-length";
        head += name + ": " + withOrigin(value) + "\r\n";
    }
    // A scripted Content-Length is left as it is, even where it differs from the body's size.
    if (!lengthGiven) head += "Content-Length: " + QByteArray::number(content.size()) + "\r\n";
    head += "\r\n";

    if (chosen.hold) {
        connection.held = true;
        // With sendBeforeHold at 0 not even the head goes out; with 10, the head and the first ten
        // bytes of the body do.
        if (chosen.sendBeforeHold > 0) connection.socket->write(head + content.left(chosen.sendBeforeHold));
        return;
    }
    if (chosen.delayMs > 0) {
        // The socket is the timer's context, so the write is dropped if the socket is deleted
        // first.
        QTimer::singleShot(chosen.delayMs, connection.socket, [socket = connection.socket, data = head + content] { socket->write(data); });
        return;
    }
    connection.socket->write(head + content);
}

} // namespace vesk::test
