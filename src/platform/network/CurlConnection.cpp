/*
 * Opens one connection with curl, straight to the server or through a proxy, and then moves raw
 * bytes over it for the caller. `open` builds the curl handles, drives the handshakes in a loop
 * that a stop can end, and turns a failure into an error code and a sentence. After it succeeds,
 * `socket`, `send`, `receive` and `closeNotified` work on the same easy handle, which stays in its
 * multi handle until the destructor. The stores of authorities and the stop flag are shared by
 * every connection in the process, so the stores are made under a lock and the flag is atomic.
 */
#include "platform/network/CurlConnection.h"

#include "platform/network/BoundedReply.h"

#include <QSslConfiguration>

#include <QCryptographicHash>

#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <map>
#include <mutex>

namespace vesk {
namespace {

using Failure = CurlConnection::Failure;

// Seen by every `open` between its waits, whichever thread it runs on. While it is true, each new
// `open` also ends as cancelled before it connects.
std::atomic<bool> stopping{false};

// Bounds what a proxy's answer to the CONNECT may hold, as a server's head is bounded.
struct ProxyAnswer {
    // Summed over all header lines of one `open`, so the answers of several CONNECT rounds, such
    // as a 407 and the one after it, share a single limit.
    qsizetype bytes = 0;
    // Tells `open` that curl's failure was caused by the limit, which curl's result code alone
    // would not show.
    bool tooLarge = false;
};

// Curl calls this for each header line. Returning fewer bytes than were handed over makes curl end
// the transfer with a write error. A total of exactly 65536 bytes still passes, and 65537 stops
// it.
size_t countProxyAnswer(char*, size_t size, size_t count, void* answer)
{
    auto* read = static_cast<ProxyAnswer*>(answer);
    read->bytes += qsizetype(size * count);
    read->tooLarge = read->bytes > BoundedReply::maximumHeadBytes;
    return read->tooLarge ? 0 : size * count;
}

void initialiseOnce()
{
    // Connections are made from several threads, and curl's global setup must be finished before
    // any handle exists.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The system's authorities and the given ones as one store, made once for each set of given ones and shared by
// every connection: reading the system's takes longer than a handshake on loopback.
X509_STORE* authorityStore(const QList<QSslCertificate>& authorities)
{
    // Held while a store is built too, so a second connection with the same authorities waits and
    // then finds a complete store instead of a half-filled one.
    static std::mutex lock;
    static std::map<QByteArray, X509_STORE*> stores; // never freed: a connection may hold one at exit
    // The digests are joined in list order, 32 bytes for each certificate, so two authorities give
    // a key of 64 bytes. The same certificates in another order count as another set and get a
    // store of their own.
    QByteArray key;
    for (const QSslCertificate& certificate : authorities) key += certificate.digest(QCryptographicHash::Sha256);
    const std::lock_guard locked(lock);
    X509_STORE*& store = stores[key];
    if (store) return store;
    store = X509_STORE_new();
    for (const QSslCertificate& certificate : QSslConfiguration::systemCaCertificates() + authorities) {
        const QByteArray der = certificate.toDer();
        const auto* bytes = reinterpret_cast<const unsigned char*>(der.constData());
        // `d2i_X509` moves the pointer it is given, hence the separate `bytes`. A certificate it
        // cannot parse yields null and is left out of the store.
        if (X509* parsed = d2i_X509(nullptr, &bytes, long(der.size()))) {
            // The store takes a reference of its own, so the one from parsing is released right
            // after.
            X509_STORE_add_cert(store, parsed);
            X509_free(parsed);
        }
    }
    return store;
}

// What each TLS handshake of one connection starts with.
struct TlsStart {
    X509_STORE* authorities;
    // An https proxy's own handshake comes first; the next one is the server's, through the opened way.
    int proxyHandshakes;
    int started = 0;
    std::atomic<bool>* throughProxy;
};

// Gives the server's and the proxy's TLS the shared store of authorities, and tells when the server's begins.
CURLcode startTls(CURL*, void* context, void* data)
{
    auto* start = static_cast<TlsStart*>(data);
    // The `set1` form adds a reference, so freeing the context later leaves the shared store
    // alive.
    SSL_CTX_set1_cert_store(static_cast<SSL_CTX*>(context), start->authorities);
    // With an https proxy `proxyHandshakes` is 1: the first handshake gives 1 > 1, false, and the
    // second gives 2 > 1, true. On any other route it is 0, so the first handshake already belongs
    // to the server.
    if (++start->started > start->proxyHandshakes) *start->throughProxy = true;
    return CURLE_OK;
}

// The sentence with %1 the proxy and %2 the server.
Failure proxyFailure(QNetworkReply::NetworkError code, QString sentence, const ProxyRoute& route, const QString& host)
{
    return {code, sentence.replace(QLatin1String("%1"), route.name).replace(QLatin1String("%2"), host)};
}

Failure unreadableAnswer(const ProxyRoute& route, const QString& host)
{
    return proxyFailure(QNetworkReply::UnknownProxyError, QStringLiteral("The answer of the proxy server %1 could not be read."), route, host);
}

Failure credentialsFailure(const ProxyRoute& route, const QString& host)
{
    return proxyFailure(QNetworkReply::ProxyAuthenticationRequiredError,
                        route.user.isEmpty() ? QStringLiteral("The proxy server %1 asks for a user name and password.")
                                             : QStringLiteral("The proxy server %1 did not accept its user name and password."),
                        route, host);
}

// What a SOCKS proxy's failure means, in Vesk's words.
Failure socksFailure(long detail, const ProxyRoute& route, const QString& host)
{
    // Grouped by what the user can do about it: the server is out of the proxy's reach, the proxy
    // refuses, the credentials are wrong or missing, a value is too long, a name is unknown, or
    // the proxy broke off. Any other detail counts as an unreadable answer.
    switch (detail) {
    case CURLPX_REPLY_CONNECTION_REFUSED:
    case CURLPX_REPLY_HOST_UNREACHABLE:
    case CURLPX_REPLY_NETWORK_UNREACHABLE:
    case CURLPX_REPLY_TTL_EXPIRED:
        return proxyFailure(QNetworkReply::ProxyConnectionRefusedError, QStringLiteral("The proxy server %1 could not reach %2."), route, host);
    case CURLPX_REPLY_NOT_ALLOWED:
    case CURLPX_REQUEST_FAILED:
    case CURLPX_REPLY_GENERAL_SERVER_FAILURE:
    case CURLPX_REPLY_COMMAND_NOT_SUPPORTED:
    case CURLPX_REPLY_ADDRESS_TYPE_NOT_SUPPORTED:
    case CURLPX_REPLY_UNASSIGNED:
    case CURLPX_IDENTD:
    case CURLPX_IDENTD_DIFFER:
        return proxyFailure(QNetworkReply::ProxyConnectionRefusedError, QStringLiteral("The proxy server %1 refused the connection to %2."), route, host);
    case CURLPX_NO_AUTH:
    case CURLPX_USER_REJECTED:
    case CURLPX_GSSAPI:
    case CURLPX_GSSAPI_PERMSG:
    case CURLPX_GSSAPI_PROTECTION:
        return credentialsFailure(route, host);
    case CURLPX_LONG_USER:
    case CURLPX_LONG_PASSWD:
    case CURLPX_LONG_HOSTNAME:
        return proxyFailure(QNetworkReply::UnknownProxyError,
                            QStringLiteral("The proxy server %1 cannot take a user name, password or host name as long as these."), route, host);
    case CURLPX_RESOLVE_HOST:
        // The name that was not found is the server's, so the sentence leaves the proxy out.
        return {QNetworkReply::HostNotFoundError, QStringLiteral("The server %1 was not found.").arg(host)};
    case CURLPX_CLOSED:
    case CURLPX_RECV_ADDRESS:
    case CURLPX_RECV_AUTH:
    case CURLPX_RECV_CONNECT:
    case CURLPX_RECV_REQACK:
    case CURLPX_SEND_AUTH:
    case CURLPX_SEND_CONNECT:
    case CURLPX_SEND_REQUEST:
        return proxyFailure(QNetworkReply::ProxyConnectionClosedError, QStringLiteral("The proxy server %1 closed the connection without a readable answer."),
                            route, host);
    default:
        return unreadableAnswer(route, host);
    }
}

// What a failure to connect means, in Vesk's words: curl's own texts never reach the user. `tunnel` is the
// status the HTTP proxy answered its CONNECT with (0 when none came).
Failure connectFailure(CURLcode result, long tunnel, long socksDetail, bool throughProxy, const ProxyRoute& route, const QString& host)
{
    const bool proxy = route.viaProxy();
    const bool secureProxy = route.address.startsWith("https:");
    // The CONNECT status is judged before curl's result, because it says more than the general
    // code curl gives for a refused tunnel. A 2xx status passes all three checks, and the failure
    // is then read from `result`.
    if (proxy && tunnel == 407) {
        return credentialsFailure(route, host);
    }
    if (proxy && tunnel >= 300) {
        // A gateway's statuses say the proxy tried and could not get through to the server.
        const bool gateway = tunnel >= 502 && tunnel <= 504;
        // For example, 503 reads as "could not reach" and 403 as "refused the connection".
        QString sentence = gateway ? QStringLiteral("The proxy server %1 could not reach %2 (status %3).")
                                   : QStringLiteral("The proxy server %1 refused the connection to %2 (status %3).");
        // The status goes in here, since `proxyFailure` fills only %1 and %2.
        return proxyFailure(QNetworkReply::ProxyConnectionRefusedError, sentence.replace(QLatin1String("%3"), QString::number(tunnel)), route, host);
    }
    // An interim answer (100 Continue) where the tunnel's own answer belongs: the way was never opened.
    if (proxy && tunnel > 0 && tunnel < 200) {
        return unreadableAnswer(route, host);
    }
    switch (result) {
    case CURLE_PROXY: return socksFailure(socksDetail, route, host);
    case CURLE_COULDNT_RESOLVE_PROXY:
        return proxyFailure(QNetworkReply::ProxyNotFoundError, QStringLiteral("The proxy server %1 was not found."), route, host);
    case CURLE_COULDNT_RESOLVE_HOST: return {QNetworkReply::HostNotFoundError, QStringLiteral("The server %1 was not found.").arg(host)};
    case CURLE_COULDNT_CONNECT:
        if (proxy) return proxyFailure(QNetworkReply::ProxyConnectionRefusedError, QStringLiteral("The proxy server %1 refused the connection."), route, host);
        return {QNetworkReply::ConnectionRefusedError, QStringLiteral("The server %1 refused the connection.").arg(host)};
    case CURLE_OPERATION_TIMEDOUT:
        // `throughProxy` tells who was being waited for: until the server's own handshake begins,
        // a timeout on a proxied route is the proxy's.
        if (proxy && !throughProxy) return proxyFailure(QNetworkReply::ProxyTimeoutError, QStringLiteral("The proxy server %1 did not answer in time."), route, host);
        return {QNetworkReply::TimeoutError, QStringLiteral("The server %1 did not answer in time.").arg(host)};
    case CURLE_PEER_FAILED_VERIFICATION:
        // With an https proxy and no CONNECT answer yet, the only certificate seen so far is the
        // proxy's. Once a status has come, the failing one is the server's.
        if (secureProxy && tunnel == 0) {
            return proxyFailure(QNetworkReply::SslHandshakeFailedError, QStringLiteral("The certificate of the proxy server %1 could not be verified."),
                                route, host);
        }
        return {QNetworkReply::SslHandshakeFailedError, QStringLiteral("The certificate of %1 could not be verified.").arg(host)};
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CERTPROBLEM:
        if (secureProxy && tunnel == 0) {
            return proxyFailure(QNetworkReply::SslHandshakeFailedError, QStringLiteral("No secure connection to the proxy server %1 could be made."),
                                route, host);
        }
        // Through a tunnel the first bytes after the proxy's answer are the server's, or what the proxy put there.
        if (proxy) {
            return proxyFailure(QNetworkReply::SslHandshakeFailedError,
                                QStringLiteral("No secure connection to %2 could be made through the proxy server %1."), route, host);
        }
        return {QNetworkReply::SslHandshakeFailedError, QStringLiteral("No secure connection to %1 could be made.").arg(host)};
    case CURLE_WEIRD_SERVER_REPLY:
        if (proxy) return unreadableAnswer(route, host);
        break;
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
        // Without a CONNECT status the proxy itself closed the connection. With one, the way was
        // already open and the close is told as the server's.
        if (proxy && tunnel == 0) {
            return proxyFailure(QNetworkReply::ProxyConnectionClosedError, QStringLiteral("The proxy server %1 closed the connection without a readable answer."),
                                route, host);
        }
        return {QNetworkReply::RemoteHostClosedError, QStringLiteral("The connection to %1 was closed before it was ready.").arg(host)};
    default: break;
    }
    if (proxy) return proxyFailure(QNetworkReply::UnknownProxyError, QStringLiteral("The connection to %2 through the proxy server %1 failed."), route, host);
    return {QNetworkReply::UnknownNetworkError, QStringLiteral("The connection to %1 failed.").arg(host)};
}

} // namespace

CurlConnection::CurlConnection()
{
    initialiseOnce();
}

CurlConnection::~CurlConnection()
{
    // The easy handle has to leave the multi handle before either is cleaned up.
    if (multi_ && easy_) curl_multi_remove_handle(multi_, easy_);
    if (easy_) curl_easy_cleanup(easy_);
    if (multi_) curl_multi_cleanup(multi_);
}

std::optional<Failure> CurlConnection::open(const QUrl& url, const ProxyRoute& route, const QList<QSslCertificate>& authorities,
                                            const QHash<QString, QHostAddress>& hostAddresses, const std::atomic<bool>& stop,
                                            std::atomic<bool>& throughProxy)
{
    // Blocks until the connection is ready, has failed or is stopped, so it belongs on a thread
    // that may wait. It is meant for one call per object: the handles made here are released only
    // in the destructor.
    const QString host = url.host();
    easy_ = curl_easy_init();
    multi_ = curl_multi_init();
    if (!easy_ || !multi_) return Failure{QNetworkReply::UnknownNetworkError, QStringLiteral("The connection to %1 could not be prepared.").arg(host)};

    const int port = url.port(url.scheme() == QLatin1String("https") ? 443 : 80);
    QUrl origin = url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo);
    // The port is always written out, so https without one becomes 443. The same number goes into
    // the resolve entries below, which curl matches by host and port together.
    origin.setPort(port);
    const QByteArray address = origin.toString(QUrl::FullyEncoded).toUtf8();
    curl_easy_setopt(easy_, CURLOPT_URL, address.constData());
    // Plain http only to this computer; everything else is https.
    const bool clear = url.scheme() == QLatin1String("http") && ProxyRoute::isLoopback(host);
    // An http address that is not loopback leaves only https allowed, so curl refuses it before
    // connecting and the failure ends in the general sentence.
    curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, clear ? "http" : "https");
    // Curl stops once the connection, with any tunnel and TLS, is ready. It sends no request; the
    // caller writes its own through `send`.
    curl_easy_setopt(easy_, CURLOPT_CONNECT_ONLY, 1L);
    // Curl must not use signals for its timeouts, as connections are opened on several threads.
    curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
    // HTTP/1.1 is what is spoken over the connection, so TLS must not agree on another protocol.
    curl_easy_setopt(easy_, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));

    // The route is set in full, so curl reads no proxy setting of its own and bypasses none.
    curl_easy_setopt(easy_, CURLOPT_PROXY, route.viaProxy() ? route.address.constData() : "");
    curl_easy_setopt(easy_, CURLOPT_NOPROXY, "");
    // Asks an HTTP proxy for a tunnel even for plain http, so that what is sent afterwards reaches
    // the server unchanged.
    curl_easy_setopt(easy_, CURLOPT_HTTPPROXYTUNNEL, 1L);
    const QByteArray user = route.user.toUtf8();
    const QByteArray password = route.password.toUtf8();
    if (!user.isEmpty()) {
        curl_easy_setopt(easy_, CURLOPT_PROXYUSERNAME, user.constData());
        curl_easy_setopt(easy_, CURLOPT_PROXYPASSWORD, password.constData());
        // Whichever scheme the proxy asks for; nothing is sent before it asks.
        curl_easy_setopt(easy_, CURLOPT_PROXYAUTH, CURLAUTH_ANY);
    }

    curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 requires the certificate to match the host name, which checking the chain alone
    // does not do. The proxy's TLS has separate options, so both pairs are set.
    curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy_, CURLOPT_PROXY_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy_, CURLOPT_PROXY_SSL_VERIFYHOST, 2L);
    // Verified against the store alone: curl reads no authorities of its own.
    curl_easy_setopt(easy_, CURLOPT_CAINFO, nullptr);
    curl_easy_setopt(easy_, CURLOPT_CAPATH, nullptr);
    curl_easy_setopt(easy_, CURLOPT_PROXY_CAINFO, nullptr);
    curl_easy_setopt(easy_, CURLOPT_PROXY_CAPATH, nullptr);
    // On a direct route there is no proxy to wait for, so the server is named from the start.
    if (!route.viaProxy()) throughProxy = true;
    TlsStart tlsStart{authorityStore(authorities), route.address.startsWith("https:") ? 1 : 0, 0, &throughProxy};
    curl_easy_setopt(easy_, CURLOPT_SSL_CTX_FUNCTION, startTls);
    curl_easy_setopt(easy_, CURLOPT_SSL_CTX_DATA, &tlsStart);

    curl_slist* resolve = nullptr;
    for (auto it = hostAddresses.begin(); it != hostAddresses.end(); ++it) {
        // An IPv6 address goes in brackets because colons separate the fields of an entry: host
        // "example", port 443 and address ::1 give "example:443:[::1]".
        const QString address = it.value().protocol() == QAbstractSocket::IPv6Protocol ? QLatin1Char('[') + it.value().toString() + QLatin1Char(']')
                                                                                         : it.value().toString();
        const QByteArray entry = QStringLiteral("%1:%2:%3").arg(it.key()).arg(port).arg(address).toUtf8();
        resolve = curl_slist_append(resolve, entry.constData());
    }
    curl_easy_setopt(easy_, CURLOPT_RESOLVE, resolve);
    ProxyAnswer proxyAnswer;
    curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, countProxyAnswer);
    curl_easy_setopt(easy_, CURLOPT_HEADERDATA, &proxyAnswer);

    // Stands until curl reports an end, so a loop left because of a stop keeps this value and is
    // told as cancelled below.
    CURLcode result = CURLE_ABORTED_BY_CALLBACK;
    curl_multi_add_handle(multi_, easy_);
    for (bool running = true; running && !stop.load() && !stopping.load();) {
        int active = 0;
        curl_multi_perform(multi_, &active);
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
            if (message->msg != CURLMSG_DONE) continue;
            result = message->data.result;
            running = false;
        }
        // Short waits, so a stop is seen soon.
        if (running) curl_multi_poll(multi_, nullptr, 0, 50, nullptr);
    }
    // The easy handle outlives this call, but the list, `proxyAnswer` and `tlsStart` do not. Every
    // pointer to them is taken back before they go, on success as well as failure.
    curl_easy_setopt(easy_, CURLOPT_RESOLVE, nullptr);
    curl_slist_free_all(resolve);
    curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, nullptr);
    curl_easy_setopt(easy_, CURLOPT_HEADERDATA, nullptr);
    curl_easy_setopt(easy_, CURLOPT_SSL_CTX_FUNCTION, nullptr);
    curl_easy_setopt(easy_, CURLOPT_SSL_CTX_DATA, nullptr);
    if (result == CURLE_OK) return std::nullopt;
    // Comes before the general mapping, which would judge by the tunnel status or by curl's write
    // error and miss the real cause.
    if (proxyAnswer.tooLarge) {
        return unreadableAnswer(route, host);
    }
    if (result == CURLE_ABORTED_BY_CALLBACK) return Failure{QNetworkReply::OperationCanceledError, QStringLiteral("The request was cancelled.")};
    // Remains 0 when no CONNECT was answered, which `connectFailure` reads as the proxy not having
    // spoken yet.
    long tunnel = 0;
    long socksDetail = CURLPX_OK;
    curl_easy_getinfo(easy_, CURLINFO_HTTP_CONNECTCODE, &tunnel);
    curl_easy_getinfo(easy_, CURLINFO_PROXY_ERROR, &socksDetail);
    return connectFailure(result, tunnel, socksDetail, throughProxy, route, host);
}

void CurlConnection::stopAll(bool stop)
{
    // A stop is noticed by a running `open` after its current wait of at most 50 ms.
    // `ConnectionThreads` sets it before joining its threads and clears it when an application
    // starts.
    stopping = stop;
}

bool CurlConnection::stoppingAll()
{
    return stopping;
}

int CurlConnection::socket() const
{
    // Curl keeps ownership of the socket: it may be watched, but closing it is left to the
    // destructor. Without a live connection the result is `CURL_SOCKET_BAD`.
    curl_socket_t socket = CURL_SOCKET_BAD;
    curl_easy_getinfo(easy_, CURLINFO_ACTIVESOCKET, &socket);
    return int(socket);
}

CurlConnection::Transfer CurlConnection::send(const char* data, qsizetype size, qsizetype& count)
{
    size_t moved = 0;
    const CURLcode result = curl_easy_send(easy_, data, size_t(size), &moved);
    // May be less than `size`: if 600 of 1000 bytes were taken, the caller has to send the
    // remaining 400 itself. It is 0 when the call would block.
    count = qsizetype(moved);
    if (result == CURLE_AGAIN) return Transfer::wouldBlock;
    return result == CURLE_OK ? Transfer::moved : Transfer::failed;
}

CurlConnection::Transfer CurlConnection::receive(char* data, qsizetype size, qsizetype& count)
{
    size_t moved = 0;
    // Over TLS, decrypted bytes can wait inside the library while the socket shows nothing to
    // read, so a caller watching the socket should read until `wouldBlock`.
    const CURLcode result = curl_easy_recv(easy_, data, size_t(size), &moved);
    count = qsizetype(moved);
    if (result == CURLE_AGAIN) return Transfer::wouldBlock;
    if (result != CURLE_OK) return Transfer::failed;
    // Success with no bytes is how curl tells that the peer ended the stream, so it is kept apart
    // from `moved`.
    return moved == 0 ? Transfer::closed : Transfer::moved;
}

bool CurlConnection::closeNotified() const
{
    // Tells whether the peer announced the end of its TLS stream. A body that runs until the
    // connection closes has no other sign that it is whole and was not cut off.
    curl_tlssessioninfo* session = nullptr;
    // Plain http has no TLS session, so the answer there is false. The backend is checked because
    // the cast below holds only for OpenSSL.
    if (curl_easy_getinfo(easy_, CURLINFO_TLS_SSL_PTR, &session) != CURLE_OK || !session || session->backend != CURLSSLBACKEND_OPENSSL
        || !session->internals) {
        return false;
    }
    return (SSL_get_shutdown(static_cast<SSL*>(session->internals)) & SSL_RECEIVED_SHUTDOWN) != 0;
}

} // namespace vesk
