#include "platform/network/BoundedReply.h"

#include "platform/network/ConnectionThreads.h"
#include "platform/network/CurlConnection.h"
#include "platform/network/ProxyRoute.h"

#include <QFutureWatcher>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QSocketNotifier>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <mutex>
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

} // namespace

// What the opening thread hands back. Shared with that thread, which may outlive the reply.
struct BoundedReply::Opening {
    QUrl url;
    NetworkSessionConfiguration configuration;
    std::atomic<bool> stop{false};
    // Set once the proxy, if any, has opened the way and the server's own handshake begins.
    std::atomic<bool> throughProxy{false};
    std::optional<ProxyRoute> route; // none while the desktop is asked
    std::unique_ptr<CurlConnection> connection;
    // Until the opening thread says otherwise: stopped before it was done.
    std::optional<CurlConnection::Failure> failure =
        CurlConnection::Failure{QNetworkReply::OperationCanceledError, QStringLiteral("The request was cancelled.")};
    mutable std::mutex routeLock; // the route is read for a time-out sentence while the connection opens
};

BoundedReply::BoundedReply(const QNetworkRequest& request, const QByteArray& method, QIODevice* body,
                           const NetworkSessionConfiguration& configuration, QObject* parent)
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
    // Only this computer is spoken to in the clear.
    if (!tls_ && !ProxyRoute::isLoopback(url.host())) {
        QTimer::singleShot(0, this, [this, host = url.host()] {
            fail(ProtocolUnknownError, QStringLiteral("Vesk reaches %1 only over https.").arg(host));
        });
        return;
    }
    if (!isToken(method) || !headersAllowed(request)) {
        QTimer::singleShot(0, this, [this] { fail(ProtocolInvalidOperationError, QStringLiteral("A header of this request is not valid.")); });
        return;
    }

    opening_ = std::make_shared<Opening>();
    opening_->url = url;
    opening_->configuration = configuration;
    auto* watcher = new QFutureWatcher<void>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, &BoundedReply::opened);
    watcher->setFuture(ConnectionThreads::run([opening = opening_] {
        const std::optional<ProxyRoute> found =
            ProxyRoute::forAddress(opening->url, [&opening] { return opening->stop.load() || CurlConnection::stoppingAll(); });
        // Stopped while the desktop was asked: the failure stands as it was set.
        if (!found) return;
        const ProxyRoute& route = *found;
        {
            const std::lock_guard lock(opening->routeLock);
            opening->route = route;
        }
        // A setting that cannot be used stops the request: it never goes around the proxy.
        if (route.kind == ProxyRoute::Kind::unusable) {
            opening->failure = CurlConnection::Failure{UnknownProxyError, route.sentence};
            return;
        }
        auto connection = std::make_unique<CurlConnection>();
        opening->failure = connection->open(opening->url, route, opening->configuration.caCertificates, opening->configuration.hostAddresses,
                                            opening->stop, opening->throughProxy);
        if (!opening->failure) opening->connection = std::move(connection);
    }));
}

BoundedReply::~BoundedReply()
{
    if (opening_) opening_->stop = true;
}

void BoundedReply::opened()
{
    if (isFinished()) return;
    if (opening_->failure) {
        fail(opening_->failure->code, opening_->failure->sentence);
        return;
    }
    connection_ = std::move(opening_->connection);
    readable_ = new QSocketNotifier(connection_->socket(), QSocketNotifier::Read, this);
    writable_ = new QSocketNotifier(connection_->socket(), QSocketNotifier::Write, this);
    writable_->setEnabled(false);
    connect(readable_, &QSocketNotifier::activated, this, &BoundedReply::readAvailable);
    connect(writable_, &QSocketNotifier::activated, this, [this] {
        writable_->setEnabled(false);
        flush();
    });
    sendHead();
    // TLS may hold bytes that came with the handshake.
    readAvailable();
}

void BoundedReply::sendHead()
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
    outbound_ = head + "\r\n";
    stage_ = body_ && bodySize_ > 0 ? Stage::sending : Stage::head;
    flush();
}

void BoundedReply::flush()
{
    while (!isFinished()) {
        if (outbound_.isEmpty()) {
            if (stage_ != Stage::sending) return;
            if (sent_ > 0) Q_EMIT uploadProgress(sent_, bodySize_);
            if (sent_ >= bodySize_) {
                stage_ = Stage::head;
                return;
            }
            outbound_ = body_->read(std::min(uploadChunk, bodySize_ - sent_));
            if (outbound_.isEmpty()) {
                fail(UnknownNetworkError, QStringLiteral("The data to send could not be read."));
                return;
            }
            sent_ += outbound_.size();
        }
        // Bytes that could not leave are offered again as they were, as TLS asks.
        qsizetype count = 0;
        switch (connection_->send(outbound_.constData(), outbound_.size(), count)) {
        case CurlConnection::Transfer::moved: outbound_.remove(0, count); break;
        case CurlConnection::Transfer::wouldBlock: writable_->setEnabled(true); return;
        case CurlConnection::Transfer::closed:
        case CurlConnection::Transfer::failed:
            // The server may have answered before it stopped reading (a refusal, for one).
            readAvailable();
            closed();
            return;
        }
    }
}

void BoundedReply::readAvailable()
{
    // Taken in turns of a bounded size, so an endless answer cannot hold the event loop.
    constexpr qsizetype turn = 1024 * 1024;
    char buffer[16 * 1024];
    for (qsizetype taken = 0; !isFinished() && connection_;) {
        if (taken >= turn) {
            QTimer::singleShot(0, this, &BoundedReply::readAvailable);
            return;
        }
        qsizetype count = 0;
        switch (connection_->receive(buffer, sizeof buffer, count)) {
        case CurlConnection::Transfer::moved:
            inbound_.append(buffer, count);
            taken += count;
            receive();
            break;
        case CurlConnection::Transfer::wouldBlock: return;
        case CurlConnection::Transfer::closed:
        case CurlConnection::Transfer::failed: closed(); return;
        }
    }
}

void BoundedReply::receive()
{
    // An answer may come before the whole body is sent (a refusal, for one): it is read all the same.
    while (!isFinished() && !inbound_.isEmpty()) {
        bool progressed = false;
        switch (stage_) {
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

void BoundedReply::closed()
{
    if (isFinished()) return;
    // What came before the close is read first.
    receive();
    if (isFinished()) return;
    // A body that runs to the close is whole only when TLS said it ends there: a bare close may be a cut.
    if (stage_ == Stage::body && bodyLeft_ < 0 && (!tls_ || connection_->closeNotified())) {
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
    if (opening_) opening_->stop = true;
    // Ended perhaps from inside a notifier's own signal: they go once it has returned, and say nothing more.
    for (QSocketNotifier* notifier : {readable_, writable_}) {
        if (!notifier) continue;
        notifier->setEnabled(false);
        notifier->deleteLater();
    }
    readable_ = writable_ = nullptr;
    connection_.reset();
}

void BoundedReply::abort()
{
    fail(OperationCanceledError, QStringLiteral("The request was cancelled."));
}

QString BoundedReply::timedOutSentence() const
{
    if (opening_) {
        const std::lock_guard lock(opening_->routeLock);
        if (!opening_->route) return QStringLiteral("The desktop's proxy setting could not be read in time.");
        // Until the proxy has opened the way, the wait is for the proxy; after it, for the server at the other end.
        if (opening_->route->viaProxy() && !opening_->throughProxy) {
            return QStringLiteral("The proxy server %1 did not answer in time.").arg(opening_->route->name);
        }
    }
    return QStringLiteral("The server %1 did not answer in time.").arg(url().host());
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
