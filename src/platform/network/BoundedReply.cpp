#include "platform/network/BoundedReply.h"

#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <optional>
#include <string_view>

namespace vesk {
namespace {

constexpr qint64 uploadChunk = 64 * 1024;
// A chunk-size line is a number and perhaps an extension; anything longer is no HTTP.
constexpr qsizetype longestChunkLine = 1024;
// Past this many significant digits a size no longer fits in 63 bits.
constexpr qsizetype longestHexSize = 15;
constexpr qsizetype longestDecimalSize = 18;

// The end of the first line in `bytes` (after its line feed), or -1 when no line is complete.
qsizetype lineEnd(const QByteArray& bytes)
{
    const qsizetype feed = bytes.indexOf('\n');
    return feed < 0 ? -1 : feed + 1;
}

QByteArray trimmedLine(const QByteArray& line)
{
    return line.endsWith("\r\n") ? line.chopped(2) : line.chopped(1);
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isHexDigit(char c)
{
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// A method or field name: one or more of HTTP's token characters.
bool isToken(const QByteArray& text)
{
    static constexpr std::string_view marks = "!#$%&'*+-.^_`|~";
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](char c) {
        return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || marks.find(c) != std::string_view::npos;
    });
}

// Every name is a token and no value can end its line early.
bool headersAllowed(const QNetworkRequest& request)
{
    const QList<QByteArray> names = request.rawHeaderList();
    return std::all_of(names.begin(), names.end(), [&](const QByteArray& name) {
        const QByteArray value = request.rawHeader(name);
        return isToken(name) && !value.contains('\r') && !value.contains('\n') && !value.contains('\0');
    });
}

// Host and port as a request names them; the port is left out where the address leaves it out, unless asked for.
QByteArray authority(const QUrl& url, bool withPort)
{
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':')) host = '[' + host + ']';
    const int port = url.port(withPort ? (url.scheme() == QLatin1String("https") ? 443 : 80) : -1);
    return port < 0 ? host : host + ':' + QByteArray::number(port);
}

// The proxy the system names for the address: the environment's https_proxy, http_proxy and no_proxy or the
// desktop's settings, as Qt's proxy factory reads them. A loopback address is always reached directly.
QNetworkProxy systemProxy(const QUrl& url)
{
    for (const QNetworkProxy& proxy : QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(url))) {
        switch (proxy.type()) {
        case QNetworkProxy::NoProxy:
        case QNetworkProxy::HttpProxy:
        case QNetworkProxy::Socks5Proxy: return proxy;
        default: break; // a caching proxy cannot tunnel
        }
    }
    return QNetworkProxy(QNetworkProxy::NoProxy);
}

struct AnswerHead {
    int code = 0;
    bool http10 = false;
    QByteArray reason;
    QList<QPair<QByteArray, QByteArray>> fields;
};

// A status line and header lines, with their lines ending in a line feed or a carriage return and line feed.
std::optional<AnswerHead> parseHead(const QByteArray& head)
{
    QList<QByteArray> lines = head.split('\n');
    for (QByteArray& line : lines) {
        if (line.endsWith('\r')) line.chop(1);
    }
    // HTTP/1.x, a space, three digits, and a reason after a space or nothing.
    const QByteArray& status = lines.first();
    if (status.size() < 12 || !status.startsWith("HTTP/1.") || !isDigit(status[7]) || status[8] != ' ' || !isDigit(status[9])
        || !isDigit(status[10]) || !isDigit(status[11]) || (status.size() > 12 && status[12] != ' ')) {
        return std::nullopt;
    }
    AnswerHead answer;
    answer.code = status.mid(9, 3).toInt();
    answer.http10 = status[7] == '0';
    answer.reason = status.mid(13);
    if (answer.code < 100) return std::nullopt;
    for (qsizetype index = 1; index < lines.size(); ++index) {
        const QByteArray& line = lines.at(index);
        if (line.isEmpty()) continue;
        if (line.contains('\r') || line.contains('\0')) return std::nullopt;
        if (isBlank(line.front())) {
            // An obsolete folded line goes on with the field above, the fold read as a space; a blank line start
            // before the first field belongs to nothing.
            if (answer.fields.isEmpty()) return std::nullopt;
            QByteArray& value = answer.fields.last().second;
            value = (value + ' ' + line.trimmed()).trimmed();
            continue;
        }
        // Nothing, not even a space, may stand between a field's name and its colon.
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0 || !isToken(line.left(colon))) return std::nullopt;
        answer.fields.append({line.left(colon), line.mid(colon + 1).trimmed()});
    }
    return answer;
}

// Decimal digits only; a list of equal values counts as one.
std::optional<qint64> contentLength(const QByteArray& value)
{
    std::optional<qint64> length;
    for (const QByteArray& part : value.split(',')) {
        const QByteArray digits = part.trimmed();
        if (digits.isEmpty() || digits.size() > longestDecimalSize || !std::all_of(digits.begin(), digits.end(), isDigit)) {
            return std::nullopt;
        }
        const qint64 parsed = digits.toLongLong();
        if (length && *length != parsed) return std::nullopt;
        length = parsed;
    }
    return length;
}

// Hexadecimal digits only, no sign and no "0x", then nothing or an extension after optional blanks.
std::optional<qint64> chunkSize(const QByteArray& line)
{
    const auto digitsEnd = std::find_if_not(line.begin(), line.end(), isHexDigit);
    const qsizetype digits = digitsEnd - line.begin();
    const qsizetype zeros = std::find_if(line.begin(), digitsEnd, [](char c) { return c != '0'; }) - line.begin();
    if (digits == 0 || digits - zeros > longestHexSize) return std::nullopt;
    const auto rest = std::find_if_not(digitsEnd, line.end(), isBlank);
    if (digitsEnd != line.end() && (rest == line.end() || *rest != ';')) return std::nullopt;
    return line.left(digits).toLongLong(nullptr, 16);
}

// The transfer codings in the order they were applied, names in lower case.
QList<QByteArray> transferCodings(const QByteArray& value)
{
    QList<QByteArray> codings;
    for (const QByteArray& part : value.split(',')) {
        const QByteArray coding = part.trimmed().toLower();
        if (!coding.isEmpty()) codings.append(coding);
    }
    return codings;
}

QNetworkReply::NetworkError replyError(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError: return QNetworkReply::ConnectionRefusedError;
    case QAbstractSocket::RemoteHostClosedError: return QNetworkReply::RemoteHostClosedError;
    case QAbstractSocket::HostNotFoundError: return QNetworkReply::HostNotFoundError;
    case QAbstractSocket::SocketTimeoutError: return QNetworkReply::TimeoutError;
    case QAbstractSocket::SslHandshakeFailedError:
    case QAbstractSocket::SslInvalidUserDataError:
    case QAbstractSocket::SslInternalError: return QNetworkReply::SslHandshakeFailedError;
    case QAbstractSocket::ProxyConnectionRefusedError: return QNetworkReply::ProxyConnectionRefusedError;
    case QAbstractSocket::ProxyConnectionClosedError: return QNetworkReply::ProxyConnectionClosedError;
    case QAbstractSocket::ProxyNotFoundError: return QNetworkReply::ProxyNotFoundError;
    case QAbstractSocket::ProxyConnectionTimeoutError: return QNetworkReply::ProxyTimeoutError;
    case QAbstractSocket::ProxyAuthenticationRequiredError: return QNetworkReply::ProxyAuthenticationRequiredError;
    case QAbstractSocket::ProxyProtocolError: return QNetworkReply::UnknownProxyError;
    default: return QNetworkReply::UnknownNetworkError;
    }
}

} // namespace

BoundedReply::BoundedReply(const QNetworkRequest& request, const QByteArray& method, QIODevice* body,
                           const QList<QSslCertificate>& authorities, QObject* parent)
    : QNetworkReply(parent)
    , method_(method)
    , body_(body)
{
    setRequest(request);
    setUrl(request.url());
    setOperation(QNetworkAccessManager::CustomOperation);
    setAttribute(QNetworkRequest::CustomVerbAttribute, method);
    QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    if (body_) bodySize_ = std::max<qint64>(0, body_->size() - body_->pos());

    const QUrl url = request.url();
    tls_ = url.scheme() == QLatin1String("https");
    // Told from the event loop, once the caller is listening; nothing is sent.
    if (!url.isValid() || url.host().isEmpty() || (!tls_ && url.scheme() != QLatin1String("http"))) {
        QTimer::singleShot(0, this, [this] { fail(ProtocolUnknownError, QStringLiteral("The address of this request is not valid.")); });
        return;
    }
    if (!isToken(method) || !headersAllowed(request)) {
        QTimer::singleShot(0, this, [this] { fail(ProtocolInvalidOperationError, QStringLiteral("A header of this request is not valid.")); });
        return;
    }
    connect(&socket_, &QAbstractSocket::errorOccurred, this, &BoundedReply::socketFailed);
    connect(&socket_, &QAbstractSocket::disconnected, this, &BoundedReply::closed);
    connect(&socket_, &QIODevice::readyRead, this, &BoundedReply::receive);
    connect(&socket_, &QIODevice::bytesWritten, this, &BoundedReply::sendMore);
    // Without TLS's close notice a close may be an attacker's cut, not the answer's end.
    connect(&socket_, &QSslSocket::alertReceived, this, [this](QSsl::AlertLevel, QSsl::AlertType type, const QString&) {
        closeNotified_ = closeNotified_ || type == QSsl::AlertType::CloseNotify;
    });

    const QNetworkProxy proxy = systemProxy(url);
    socket_.setProxy(proxy.type() == QNetworkProxy::Socks5Proxy ? proxy : QNetworkProxy(QNetworkProxy::NoProxy));
    if (tls_) {
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
        if (!authorities.isEmpty()) configuration.addCaCertificates(authorities);
        socket_.setSslConfiguration(configuration);
        // Checked against the address's host, also when the socket reaches it through a proxy.
        socket_.setPeerVerifyName(url.host());
        // A certificate that fails verification ends the exchange: nothing here ever ignores TLS errors.
        connect(&socket_, &QSslSocket::encrypted, this, &BoundedReply::connected);
    }
    const quint16 port = quint16(url.port(tls_ ? 443 : 80));
    if (proxy.type() == QNetworkProxy::HttpProxy) {
        proxy_ = proxy;
        stage_ = Stage::proxy;
        connect(&socket_, &QAbstractSocket::connected, this, &BoundedReply::openTunnel);
        socket_.connectToHost(proxy.hostName(), quint16(proxy.port()));
    } else if (tls_) {
        socket_.connectToHostEncrypted(url.host(), port);
    } else {
        connect(&socket_, &QAbstractSocket::connected, this, &BoundedReply::connected);
        socket_.connectToHost(url.host(), port);
    }
}

void BoundedReply::openTunnel()
{
    const QByteArray target = authority(request().url(), true);
    QByteArray head = "CONNECT " + target + " HTTP/1.1\r\nHost: " + target + "\r\n";
    if (!proxy_.user().isEmpty()) {
        head += "Proxy-Authorization: Basic " + (proxy_.user() + QLatin1Char(':') + proxy_.password()).toUtf8().toBase64() + "\r\n";
    }
    socket_.write(head + "\r\n");
}

bool BoundedReply::readTunnelAnswer()
{
    const HeadRead read = takeHead();
    if (read == HeadRead::partial) return false;
    const std::optional<AnswerHead> answer = read == HeadRead::whole ? parseHead(head_) : std::nullopt;
    head_.clear();
    const bool opened = answer && answer->code >= 200 && answer->code < 300;
    // The server speaks only once the exchange has started: bytes before that are the proxy's, and no tunnel's.
    if (!answer || (opened && !inbound_.isEmpty())) {
        fail(UnknownProxyError, QStringLiteral("The answer of the proxy server %1 could not be read.").arg(proxyName()));
        return false;
    }
    if (answer->code < 200) return true;
    if (answer->code == 407) {
        fail(ProxyAuthenticationRequiredError,
             (proxy_.user().isEmpty() ? QStringLiteral("The proxy server %1 asks for a user name and password.")
                                      : QStringLiteral("The proxy server %1 did not accept its user name and password."))
                 .arg(proxyName()));
        return false;
    }
    if (!opened) {
        fail(ProxyConnectionRefusedError, QStringLiteral("The proxy server %1 refused the connection to %2 (status %3).")
                                              .arg(proxyName(), request().url().host())
                                              .arg(answer->code));
        return false;
    }
    stage_ = Stage::connecting;
    if (tls_) {
        socket_.startClientEncryption();
    } else {
        connected();
    }
    return false;
}

void BoundedReply::connected()
{
    const QUrl url = request().url();
    QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty()) target = "/";
    if (url.hasQuery()) target += '?' + url.query(QUrl::FullyEncoded).toLatin1();

    QByteArray head = method_ + ' ' + target + " HTTP/1.1\r\nHost: " + authority(url, false) + "\r\nConnection: close\r\n";
    bool lengthGiven = false;
    for (const QByteArray& name : request().rawHeaderList()) {
        const QByteArray lower = name.toLower();
        if (lower == "host" || lower == "connection") continue;
        lengthGiven = lengthGiven || lower == "content-length";
        head += name + ": " + request().rawHeader(name) + "\r\n";
    }
    if (!lengthGiven && (body_ || method_ == "POST" || method_ == "PUT")) head += "Content-Length: " + QByteArray::number(bodySize_) + "\r\n";
    socket_.write(head + "\r\n");
    stage_ = body_ && bodySize_ > 0 ? Stage::sending : Stage::head;
}

void BoundedReply::sendMore()
{
    if (stage_ != Stage::sending || socket_.bytesToWrite() > uploadChunk) return;
    const QByteArray chunk = body_->read(std::min(uploadChunk, bodySize_ - sent_));
    if (chunk.isEmpty()) {
        fail(UnknownNetworkError, QStringLiteral("The data to send could not be read."));
        return;
    }
    socket_.write(chunk);
    sent_ += chunk.size();
    Q_EMIT uploadProgress(sent_, bodySize_);
    if (sent_ >= bodySize_) stage_ = Stage::head;
}

void BoundedReply::receive()
{
    inbound_ += socket_.readAll();
    // An answer may come before the whole body is sent (a refusal, for one): it is read all the same.
    while (!isFinished() && !inbound_.isEmpty()) {
        bool progressed = false;
        switch (stage_) {
        case Stage::proxy: progressed = readTunnelAnswer(); break;
        case Stage::sending:
        case Stage::head: progressed = readHead(); break;
        default: progressed = readBody(); break;
        }
        if (!progressed) break;
    }
}

BoundedReply::HeadRead BoundedReply::takeHead()
{
    // A head ends at its first empty line, whether its lines end in a line feed or a carriage return and one.
    const qsizetype bare = inbound_.indexOf("\n\n");
    const qsizetype full = inbound_.indexOf("\n\r\n");
    qsizetype length = bare < 0 ? -1 : bare + 2;
    if (full >= 0 && (length < 0 || full + 3 < length)) length = full + 3;
    if (length < 0 || head_.size() + length > maximumHeadBytes) {
        // Kept whole only while the head may still end within its bound; an ending split between reads is found
        // again with the two bytes kept back.
        if (head_.size() + inbound_.size() > maximumHeadBytes) return HeadRead::tooLarge;
        const qsizetype keep = std::min<qsizetype>(2, inbound_.size());
        head_ += inbound_.left(inbound_.size() - keep);
        inbound_ = inbound_.right(keep);
        return HeadRead::partial;
    }
    head_ += inbound_.left(length);
    inbound_.remove(0, length);
    return HeadRead::whole;
}

bool BoundedReply::readHead()
{
    const HeadRead read = takeHead();
    if (read == HeadRead::partial) return false;
    const std::optional<AnswerHead> answer = read == HeadRead::whole ? parseHead(head_) : std::nullopt;
    head_.clear();
    // No switch of protocols was asked for.
    if (!answer || answer->code == 101) {
        refuseAnswer();
        return false;
    }
    // An interim answer (100 Continue) is followed by the real one.
    if (answer->code < 200) return true;

    for (const auto& [name, value] : answer->fields) setRawHeader(name, hasRawHeader(name) ? rawHeader(name) + ", " + value : value);
    const bool noBody = method_ == "HEAD" || answer->code == 204 || answer->code == 304;
    std::optional<qint64> length;
    if (!noBody && hasRawHeader("Transfer-Encoding")) {
        // Chunked alone is read: another coding would hand on a body still coded, and HTTP/1.0 has no codings.
        if (answer->http10 || transferCodings(rawHeader("Transfer-Encoding")) != QList<QByteArray>{"chunked"}) {
            refuseAnswer();
            return false;
        }
    } else if (!noBody && hasRawHeader("Content-Length")) {
        length = contentLength(rawHeader("Content-Length"));
        if (!length) {
            refuseAnswer();
            return false;
        }
    }
    setAttribute(QNetworkRequest::HttpStatusCodeAttribute, answer->code);
    setAttribute(QNetworkRequest::HttpReasonPhraseAttribute, answer->reason);
    Q_EMIT metaDataChanged();
    if (isFinished()) return false;
    if (noBody || length == 0) {
        complete();
        return false;
    }
    if (hasRawHeader("Transfer-Encoding")) {
        stage_ = Stage::chunkSize;
    } else {
        bodyLeft_ = length.value_or(-1); // without a length, until the connection closes
        stage_ = Stage::body;
    }
    return true;
}

bool BoundedReply::readBody()
{
    switch (stage_) {
    case Stage::body: {
        const qint64 take = bodyLeft_ < 0 ? inbound_.size() : std::min<qint64>(bodyLeft_, inbound_.size());
        deliver(inbound_.left(take));
        inbound_.remove(0, take);
        if (bodyLeft_ >= 0) {
            bodyLeft_ -= take;
            if (bodyLeft_ == 0) complete();
        }
        return false;
    }
    case Stage::chunkSize: {
        const qsizetype end = lineEnd(inbound_);
        if (end < 0) {
            if (inbound_.size() > longestChunkLine) refuseAnswer();
            return false;
        }
        const std::optional<qint64> size = chunkSize(trimmedLine(inbound_.left(end)));
        inbound_.remove(0, end);
        if (!size) {
            refuseAnswer();
            return false;
        }
        bodyLeft_ = *size;
        stage_ = *size == 0 ? Stage::trailers : Stage::chunkData;
        return true;
    }
    case Stage::chunkData: {
        const qint64 take = std::min<qint64>(bodyLeft_, inbound_.size());
        deliver(inbound_.left(take));
        inbound_.remove(0, take);
        bodyLeft_ -= take;
        if (bodyLeft_ > 0) return false;
        stage_ = Stage::chunkEnd;
        return true;
    }
    case Stage::chunkEnd: {
        const qsizetype end = lineEnd(inbound_);
        if (end < 0) {
            if (inbound_.size() > 2) refuseAnswer();
            return false;
        }
        if (!trimmedLine(inbound_.left(end)).isEmpty()) {
            refuseAnswer();
            return false;
        }
        inbound_.remove(0, end);
        stage_ = Stage::chunkSize;
        return true;
    }
    case Stage::trailers: {
        // Trailers are a second header block: they count against the same bound, and are dropped.
        const qsizetype end = lineEnd(inbound_);
        if (end < 0) {
            if (head_.size() + inbound_.size() > maximumHeadBytes) refuseAnswer();
            return false;
        }
        const QByteArray line = trimmedLine(inbound_.left(end));
        head_ += inbound_.left(end);
        inbound_.remove(0, end);
        if (head_.size() > maximumHeadBytes) {
            refuseAnswer();
            return false;
        }
        if (line.isEmpty()) complete();
        return !line.isEmpty();
    }
    default:
        return false;
    }
}

void BoundedReply::deliver(QByteArray bytes)
{
    if (bytes.isEmpty()) return;
    delivered_ += bytes;
    Q_EMIT readyRead();
}

void BoundedReply::socketFailed(QAbstractSocket::SocketError error)
{
    // A close once the whole answer is in, or while it runs to the close, may be the answer's end.
    if (error == QAbstractSocket::RemoteHostClosedError) return closed();
    if (stage_ != Stage::proxy) return fail(replyError(error), socket_.errorString());
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return fail(ProxyConnectionRefusedError, QStringLiteral("The proxy server %1 refused the connection.").arg(proxyName()));
    case QAbstractSocket::HostNotFoundError:
        return fail(ProxyNotFoundError, QStringLiteral("The proxy server %1 was not found.").arg(proxyName()));
    case QAbstractSocket::SocketTimeoutError:
        return fail(ProxyTimeoutError, QStringLiteral("The proxy server %1 did not answer in time.").arg(proxyName()));
    default:
        return fail(UnknownProxyError, QStringLiteral("The proxy server %1 could not be reached (%2).").arg(proxyName(), socket_.errorString()));
    }
}

void BoundedReply::closed()
{
    if (isFinished()) return;
    // What came before the close is read first.
    receive();
    if (isFinished()) return;
    if (stage_ == Stage::proxy) {
        fail(ProxyConnectionClosedError, QStringLiteral("The proxy server %1 closed the connection before it answered.").arg(proxyName()));
        return;
    }
    // A body that runs to the close is whole only when TLS said it ends there: a bare close may be a cut.
    if (stage_ == Stage::body && bodyLeft_ < 0 && (closeNotified_ || !tls_)) {
        complete();
        return;
    }
    fail(RemoteHostClosedError, QStringLiteral("The server closed the connection before its answer was complete."));
}

void BoundedReply::refuseAnswer()
{
    unexpected_ = true;
    setAttribute(QNetworkRequest::HttpStatusCodeAttribute, QVariant());
    fail(ProtocolFailure, QStringLiteral("The server's answer could not be read."));
}

void BoundedReply::fail(NetworkError code, const QString& sentence)
{
    if (isFinished()) return;
    end();
    setError(code, sentence);
    setFinished(true);
    Q_EMIT errorOccurred(code);
    Q_EMIT finished();
}

void BoundedReply::complete()
{
    if (isFinished()) return;
    end();
    setFinished(true);
    Q_EMIT finished();
}

void BoundedReply::end()
{
    stage_ = Stage::done;
    // Its own close is no news: the socket says nothing more.
    QObject::disconnect(&socket_, nullptr, this, nullptr);
    socket_.abort();
}

void BoundedReply::abort()
{
    fail(OperationCanceledError, QStringLiteral("The request was cancelled."));
}

QString BoundedReply::proxyName() const
{
    return QStringLiteral("%1:%2").arg(proxy_.hostName()).arg(proxy_.port());
}

qint64 BoundedReply::bytesAvailable() const
{
    return delivered_.size() + QIODevice::bytesAvailable();
}

qint64 BoundedReply::readData(char* data, qint64 maxSize)
{
    const qint64 count = std::min<qint64>(maxSize, delivered_.size());
    if (count == 0) return isFinished() ? -1 : 0;
    std::copy_n(delivered_.constData(), count, data);
    delivered_.remove(0, count);
    return count;
}

} // namespace vesk
