#pragma once

#include "platform/PlatformError.h"
#include "platform/network/NetworkSessionConfiguration.h"

#include <QByteArray>
#include <QNetworkReply>

#include <qcoro/qcoronetworkreply.h>
#include <QNetworkRequest>
#include <QObject>

#include <memory>
#include <system_error>

class QIODevice;

namespace vesk {

// HTTPS requests that keep nothing between them: a connection of its own for each, no cookies, no cache, no
// reused credentials, redirects handed back as answers instead of followed, certificates always verified, an
// answer's head bounded and its framing read strictly, and the system's proxy used (see BoundedReply).
class NetworkSession : public QObject {
    Q_OBJECT
public:
    explicit NetworkSession(NetworkSessionConfiguration configuration, QObject* parent = nullptr);
    ~NetworkSession() override;

    const NetworkSessionConfiguration& configuration() const { return configuration_; }

    // Disconnects a reply from everything, aborts it when it still runs and deletes it on a later turn of
    // the event loop (its owner may be resumed from inside one of its signals).
    struct ReplyDisposal {
        void operator()(QNetworkReply* reply) const;
    };
    using Reply = std::unique_ptr<QNetworkReply, ReplyDisposal>;

    // Starts the request. A body device must stay open until the reply has finished. The request's own
    // settings for redirects, caching, cookies and TLS do not apply; its transfer time-out, when set, is the
    // longest wait for more data instead of the session's.
    Reply send(QNetworkRequest request, const QByteArray& method, QIODevice* body = nullptr);

    // Aborts every reply still running.
    void cancelAll();

    // A transport failure of a finished reply as a platform error, its code in `errorCategory()`.
    static PlatformError failure(const QNetworkReply& reply);
    static const std::error_category& errorCategory();

    // Whether the reply failed below HTTP (connection, TLS, time-out, cancellation) rather than delivering
    // an answer with a status of its own.
    static bool failedInTransport(const QNetworkReply& reply);

private:
    NetworkSessionConfiguration configuration_;
};

} // namespace vesk
