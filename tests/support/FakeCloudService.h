#pragma once

#include "support/TestCertificate.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>

#include <map>
#include <memory>
#include <optional>

class QTcpServer;
class QTcpSocket;

namespace vesk::test {

// A stand-in for the sharing service on 127.0.0.1, over HTTPS with a test certificate (or plain HTTP when
// given none). It answers each request from scripted routes and logs every request it reads. It speaks
// just enough HTTP/1.1 for the client: bodies with a Content-Length, connections kept open.
//
// Scenario files hold the same routes as JSON:
//   {"routes": [{"method": "GET", "path": "/v1/account", "status": 200, "json": {...}, "times": 1}, ...]}
// with the body as "json" (any value), "text", "base64" or "fill" ({"byte": 65, "count": 1000}), optional
// "headers" ({"Location": "..."}), "hold" (the answer never completes: nothing is sent, or with
// "sendBeforeHold" headers that announce the whole body and that many bytes of it), "receipt": true (the body is the receipt of the
// uploaded bytes) and "delayMs" (the answer comes that much later). "{origin}" in a body or header stands for the service's own origin.
class FakeCloudService : public QObject {
    Q_OBJECT
public:
    struct Answer {
        int status = 200;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        bool hold = false;
        qint64 sendBeforeHold = 0;
        bool receipt = false;
        int delayMs = 0; // the answer is sent this long after the request was read
    };

    struct Request {
        QByteArray method;
        QString path;
        QString query;
        QMap<QByteArray, QByteArray> headers; // names in lower case
        qint64 bodySize = 0;
        QByteArray bodySha256; // hexadecimal
        QByteArray body;       // kept only when it has at most `keptBodyBytes`
    };

    explicit FakeCloudService(std::optional<TestCertificate> certificate = TestCertificate::shared(), QObject* parent = nullptr);
    ~FakeCloudService() override;

    // "https://127.0.0.1:<port>" (or http without a certificate).
    QUrl origin() const;

    // Answers the method and path (without query) with this answer, `times` times or for good (-1). Routes
    // are tried in the order they were added; a request no route takes gets 404 with an error body.
    void answer(const QByteArray& method, const QString& path, Answer answer, int times = -1);
    void answerJson(const QByteArray& method, const QString& path, const QByteArray& json, int status = 200, int times = -1);
    // Adds the routes of a scenario file's text; throws std::runtime_error when it is not one.
    void loadScenario(const QByteArray& scenario);
    void clear();
    // Stops listening and drops every open connection, as a service that went away.
    void goAway();

    const QList<Request>& requests() const { return requests_; }
    // The largest request body kept whole in `requests()`.
    qint64 keptBodyBytes = 65536;
    // A capture id (48 lower-case hexadecimal characters) made from a number.
    static QString captureID(int n);
    // A JSON capture record with a valid share link of this service.
    QByteArray captureJson(const QString& id, const QString& mime = QStringLiteral("image/png"), qint64 size = 1000) const;

Q_SIGNALS:
    void requestReceived(const vesk::test::FakeCloudService::Request& request);

private:
    struct Route {
        QByteArray method;
        QString path;
        Answer answer;
        int remaining = -1;
    };
    struct Connection;

    void accept();
    void readFrom(Connection& connection);
    void respond(Connection& connection, const Request& request, const QByteArray& body);
    QByteArray withOrigin(QByteArray text) const;

    std::unique_ptr<QTcpServer> server_;
    bool secure_ = false;
    QList<Route> routes_;
    QList<Request> requests_;
    std::map<QTcpSocket*, std::unique_ptr<Connection>> connections_;
};

} // namespace vesk::test
