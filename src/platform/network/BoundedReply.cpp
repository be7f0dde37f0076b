#include "platform/network/BoundedReply.h"

#include <QIODevice>
#include <QNetworkAccessManager>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>

#include <algorithm>

namespace vesk {
namespace {

constexpr qint64 uploadChunk = 64 * 1024;
// A chunk-size line is a number and perhaps an extension; anything longer is no HTTP.
constexpr qsizetype longestChunkLine = 1024;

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
    const bool tls = url.scheme() == QLatin1String("https");
    if (!url.isValid() || url.host().isEmpty() || (!tls && url.scheme() != QLatin1String("http"))) {
        // Told from the event loop, once the caller is listening.
        QTimer::singleShot(0, this, [this] { fail(ProtocolUnknownError, QStringLiteral("The address of this request is not valid.")); });
        return;
    }
    connect(&socket_, &QAbstractSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        // A close once the whole answer is in, or while it runs to the close, is the answer's end.
        if (error == QAbstractSocket::RemoteHostClosedError) return closed();
        fail(replyError(error), socket_.errorString());
    });
    connect(&socket_, &QAbstractSocket::disconnected, this, &BoundedReply::closed);
    connect(&socket_, &QIODevice::readyRead, this, &BoundedReply::receive);
    connect(&socket_, &QIODevice::bytesWritten, this, &BoundedReply::sendMore);
    const quint16 port = quint16(url.port(tls ? 443 : 80));
    if (tls) {
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
        if (!authorities.isEmpty()) configuration.addCaCertificates(authorities);
        socket_.setSslConfiguration(configuration);
        // A certificate that fails verification ends the exchange: nothing here ever ignores TLS errors.
        connect(&socket_, &QSslSocket::encrypted, this, &BoundedReply::connected);
        socket_.connectToHostEncrypted(url.host(), port);
    } else {
        connect(&socket_, &QAbstractSocket::connected, this, &BoundedReply::connected);
        socket_.connectToHost(url.host(), port);
    }
}

void BoundedReply::connected()
{
    const QUrl url = request().url();
    QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty()) target = "/";
    if (url.hasQuery()) target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':')) host = '[' + host + ']';
    if (url.port() >= 0) host += ':' + QByteArray::number(url.port());

    QByteArray head = method_ + ' ' + target + " HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\n";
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
        const bool progressed = stage_ == Stage::head || stage_ == Stage::sending ? readHead() : readBody();
        if (!progressed) break;
    }
}

bool BoundedReply::readHead()
{
    const qsizetype room = maximumHeadBytes - head_.size();
    const qsizetype end = inbound_.indexOf("\r\n\r\n");
    const qsizetype bareEnd = inbound_.indexOf("\n\n");
    qsizetype length = end < 0 ? -1 : end + 4;
    if (bareEnd >= 0 && (length < 0 || bareEnd + 2 < length)) length = bareEnd + 2;
    if (length < 0 || length > room) {
        // Kept whole only while the head may still end within its bound; a line ending split between reads is
        // found again with the three bytes kept back.
        if (head_.size() + inbound_.size() > maximumHeadBytes) {
            refuseAnswer();
            return false;
        }
        const qsizetype keep = std::min<qsizetype>(3, inbound_.size());
        head_ += inbound_.left(inbound_.size() - keep);
        inbound_ = inbound_.right(keep);
        return false;
    }
    head_ += inbound_.left(length);
    inbound_.remove(0, length);

    QList<QByteArray> lines = head_.split('\n');
    for (QByteArray& line : lines) {
        if (line.endsWith('\r')) line.chop(1);
    }
    const QList<QByteArray> status = lines.value(0).split(' ');
    bool number = false;
    const int code = status.value(1).toInt(&number);
    if (!status.value(0).startsWith("HTTP/1.") || !number || code < 100 || code > 999 || status.value(1).size() != 3) {
        refuseAnswer();
        return false;
    }
    head_.clear();
    // An interim answer (100 Continue) is followed by the real one.
    if (code < 200) return true;

    for (qsizetype index = 1; index < lines.size(); ++index) {
        const QByteArray& line = lines.at(index);
        if (line.isEmpty()) continue;
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0) {
            refuseAnswer();
            return false;
        }
        const QByteArray name = line.left(colon).trimmed();
        const QByteArray value = line.mid(colon + 1).trimmed();
        const QByteArray earlier = rawHeader(name);
        setRawHeader(name, earlier.isEmpty() ? value : earlier + ", " + value);
    }
    setAttribute(QNetworkRequest::HttpStatusCodeAttribute, code);
    setAttribute(QNetworkRequest::HttpReasonPhraseAttribute, status.mid(2).join(' '));
    Q_EMIT metaDataChanged();

    const bool noBody = method_ == "HEAD" || code == 204 || code == 304;
    bool isNumber = false;
    const qint64 announced = rawHeader("Content-Length").toLongLong(&isNumber);
    if (noBody) {
        complete();
        return false;
    }
    if (rawHeader("Transfer-Encoding").toLower().contains("chunked")) {
        stage_ = Stage::chunkSize;
    } else if (hasRawHeader("Content-Length")) {
        if (!isNumber || announced < 0) {
            refuseAnswer();
            return false;
        }
        bodyLeft_ = announced;
        stage_ = Stage::body;
        if (bodyLeft_ == 0) {
            complete();
            return false;
        }
    } else {
        stage_ = Stage::body; // until the connection closes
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
        bool isNumber = false;
        const QByteArray line = trimmedLine(inbound_.left(end));
        const qsizetype extension = line.indexOf(';');
        const qint64 size = (extension < 0 ? line : line.left(extension)).trimmed().toLongLong(&isNumber, 16);
        inbound_.remove(0, end);
        if (!isNumber || size < 0) {
            refuseAnswer();
            return false;
        }
        bodyLeft_ = size;
        stage_ = size == 0 ? Stage::trailers : Stage::chunkData;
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
    if (stage_ == Stage::body && bodyLeft_ < 0) {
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
