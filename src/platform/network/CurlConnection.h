#pragma once

#include "platform/network/ProxyRoute.h"

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QNetworkReply>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

#include <curl/curl.h>

#include <atomic>
#include <optional>

namespace vesk {

// One connection to an address's host and port, made by libcurl through the route's proxy (an HTTP or HTTPS
// proxy by a CONNECT tunnel, a SOCKS proxy by its own handshake, each with the authentication it asks for) and,
// for https, with TLS verified against the address's host. Once open it carries raw bytes without blocking; the
// HTTP exchange over it is its owner's.
class CurlConnection {
public:
    struct Failure {
        QNetworkReply::NetworkError code;
        QString sentence;
    };
    enum class Transfer { moved, wouldBlock, closed, failed };

    CurlConnection();
    ~CurlConnection();
    CurlConnection(const CurlConnection&) = delete;
    CurlConnection& operator=(const CurlConnection&) = delete;

    // Connects, blocking until it is done or `stop` is set; then the connection belongs to the calling thread
    // until it hands it on. `authorities` are trusted besides the system's; `hostAddresses` replace the
    // resolver's answer for those host names. A proxy's answer is held to the same bound as a server's head.
    // `throughProxy` is set once the proxy has opened the way and the server's own handshake begins (at once
    // without a proxy), so a wait can be laid at the right door. Only https goes anywhere but this computer.
    std::optional<Failure> open(const QUrl& url, const ProxyRoute& route, const QList<QSslCertificate>& authorities,
                                const QHash<QString, QHostAddress>& hostAddresses, const std::atomic<bool>& stop,
                                std::atomic<bool>& throughProxy);

    // Stops every connection still opening, and any opened later, at once (as the application is torn down);
    // false lets connections open again (as another application starts).
    static void stopAll(bool stop);
    static bool stoppingAll();

    // The socket to watch for reading and writing, once open.
    int socket() const;
    // Each moves what it can at once; `count` is set to the bytes moved.
    Transfer send(const char* data, qsizetype size, qsizetype& count);
    Transfer receive(char* data, qsizetype size, qsizetype& count);
    // Whether the server ended its TLS stream with a close notice, so a close is the stream's real end.
    bool closeNotified() const;

private:
    CURL* easy_ = nullptr;
    CURLM* multi_ = nullptr; // keeps the connection once the easy handle is done
};

} // namespace vesk
