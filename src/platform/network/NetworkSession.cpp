/*
 * Starts requests as BoundedReply objects, puts two time limits on each, and turns finished
 * replies into errors. A limit that runs out marks the reply with a property and then aborts it;
 * failure() and failedInTransport() read that mark, so a time-out stays distinct from any other
 * abort. Running replies are looked up among the session's children, so cancelAll() and the
 * destructor need no list of their own.
 */
#include "platform/network/NetworkSession.h"

#include "platform/network/BoundedReply.h"

#include <QTimer>

#include <string>

namespace vesk {
namespace {

const char* const timedOutProperty = "vesk.timedOut";

class NetworkErrorCategory : public std::error_category {
public:
    const char* name() const noexcept override { return "network"; }
    std::string message(int code) const override { return "network error " + std::to_string(code); }
};

// Ends the reply when it waits longer than `idle` for data, or lives longer than `lifetime`.
void limitTime(QNetworkReply* reply, std::chrono::milliseconds idle, std::chrono::milliseconds lifetime)
{
    const auto expire = [reply] {
        if (reply->isFinished()) return;
        // Set before the abort, so that a handler running during abort() already finds the mark.
        reply->setProperty(timedOutProperty, true);
        reply->abort();
    };
    // Both timers are children of the reply and go with it. Activity restarts this one, while the
    // lifetime timer below runs on regardless.
    auto* idleTimer = new QTimer(reply);
    idleTimer->setSingleShot(true);
    idleTimer->setInterval(idle);
    QObject::connect(idleTimer, &QTimer::timeout, reply, expire);
    const auto activity = [idleTimer] { idleTimer->start(); };
    QObject::connect(reply, &QNetworkReply::readyRead, idleTimer, activity);
    QObject::connect(reply, &QNetworkReply::uploadProgress, idleTimer, activity);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, idleTimer, activity);
    QObject::connect(reply, &QNetworkReply::finished, idleTimer, &QTimer::stop);
    idleTimer->start();

    auto* lifeTimer = new QTimer(reply);
    lifeTimer->setSingleShot(true);
    QObject::connect(lifeTimer, &QTimer::timeout, reply, expire);
    QObject::connect(reply, &QNetworkReply::finished, lifeTimer, &QTimer::stop);
    lifeTimer->start(lifetime);
}

} // namespace

NetworkSession::NetworkSession(NetworkSessionConfiguration configuration, QObject* parent)
    : QObject(parent)
    , configuration_(std::move(configuration))
{
}

NetworkSession::~NetworkSession()
{
    cancelAll();
}

void NetworkSession::ReplyDisposal::operator()(QNetworkReply* reply) const
{
    // Comes before the abort, so that signals emitted by it no longer reach an owner that has let
    // the reply go.
    QObject::disconnect(reply, nullptr, nullptr, nullptr);
    if (!reply->isFinished()) reply->abort();
    reply->deleteLater();
}

NetworkSession::Reply NetworkSession::send(QNetworkRequest request, const QByteArray& method, QIODevice* body)
{
    // A request with 10000 set waits 10 seconds for data; one with 0 gets the session's own limit.
    // The lifetime limit comes from the session either way.
    const std::chrono::milliseconds idle = request.transferTimeout() > 0 ? std::chrono::milliseconds(request.transferTimeout())
                                                                          : configuration_.transferTimeout;
    Reply reply(new BoundedReply(request, method, body, configuration_, this));
    limitTime(reply.get(), idle, configuration_.resourceTimeout);
    return reply;
}

void NetworkSession::cancelAll()
{
    // The list is a snapshot and ReplyDisposal deletes later, so a handler may let go of its Reply
    // during an abort without upsetting this loop.
    for (QNetworkReply* reply : findChildren<QNetworkReply*>()) {
        if (!reply->isFinished()) reply->abort();
    }
}

PlatformError NetworkSession::failure(const QNetworkReply& reply)
{
    // Asked first, since the reply's own error would tell of the abort and not of the time-out
    // behind it.
    if (reply.property(timedOutProperty).toBool()) {
        const auto* bounded = qobject_cast<const BoundedReply*>(&reply);
        return PlatformError(bounded ? bounded->timedOutSentence() : QStringLiteral("The request timed out."),
                             std::error_code(QNetworkReply::TimeoutError, errorCategory()));
    }
    QString sentence = reply.errorString().trimmed();
    if (sentence.isEmpty()) sentence = QStringLiteral("The network request failed");
    if (!sentence.endsWith(QLatin1Char('.'))) sentence += QLatin1Char('.');
    return PlatformError(sentence, std::error_code(reply.error(), errorCategory()));
}

const std::error_category& NetworkSession::errorCategory()
{
    // Error codes compare categories by address, so they must all refer to this one object.
    static const NetworkErrorCategory category;
    return category;
}

bool NetworkSession::failedInTransport(const QNetworkReply& reply)
{
    // An answer that is no HTTP, or whose head is too large, is an answer nothing can be made of: it has no status.
    if (const auto* bounded = qobject_cast<const BoundedReply*>(&reply); bounded && bounded->unexpectedAnswer()) return false;
    const int error = reply.error();
    // Qt numbers connection, TLS and time-out failures below 100 and proxy failures below 200; above
    // that the error only restates the answer's own status.
    if (error > QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied) return true;
    if (reply.property(timedOutProperty).toBool()) return true;
    // A 404 answer carries error 203 and a status, which gives false; an error from 201 up without
    // a status gives true.
    return error != QNetworkReply::NoError && !reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
}

} // namespace vesk
