/*
 * Talks to the sharing service: account lookup, paged capture lists, upload, removal and download.
 * Except for downloads, a call builds its request with request(), sends it through exchange() and
 * has check() judge the status before the body is decoded. Downloads run through a delegate into a
 * file, which is published after its metadata matches the capture. Ids, cursors, links, sizes and
 * types from the service are compared with fixed rules or with what was asked for, and a mismatch
 * ends in an exception.
 */
#include "sharing/CloudAPI.h"

#include "library/CancellableTask.h"
#include "library/CancellationError.h"
#include "sharing/CloudDownload.h"
#include "sharing/CloudDownloadDelegate.h"
#include "sharing/CloudJson.h"
#include "sharing/ServiceText.h"

#include <QFile>
#include <QSet>

#include <algorithm>

namespace vesk {
namespace {

// In milliseconds. Qt applies it to a stretch in which no data moves, so a long upload may take
// more than a minute in total.
constexpr int requestTimeout = 60000;

// True for letters, marks and numbers of any script. Spaces, punctuation and symbols are false,
// and encodedName() escapes them.
bool keepsInName(char32_t scalar)
{
    switch (QChar::category(scalar)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
        return true;
    default:
        return false;
    }
}

// A key goes into a header as given; anything but visible ASCII could add a header of its own.
bool keyAllowed(const QString& key)
{
    return std::all_of(key.begin(), key.end(), [](QChar c) { return c.unicode() >= 0x21 && c.unicode() <= 0x7E; });
}

} // namespace

CloudAPI::CloudAPI(const QUrl& baseURL, NetworkSessionConfiguration configuration, QObject* parent)
    : QObject(parent)
    , session_(std::move(configuration))
{
    const QString path = baseURL.path(QUrl::FullyEncoded);
    const bool plain = baseURL.isValid() && baseURL.userInfo().isEmpty() && !baseURL.hasQuery() && !baseURL.hasFragment()
        && (path.isEmpty() || path == QLatin1String("/"));
    const bool secure = baseURL.scheme() == QLatin1String("https") && !baseURL.host().isEmpty();
    const bool local = baseURL.scheme() == QLatin1String("http") && baseURL.host() == QLatin1String("127.0.0.1");
    if (!plain || !(secure || local)) throw CloudError::invalidEndpoint();
    baseURL_ = baseURL;
    // A lone slash is dropped too, since request() puts its own slash before each path.
    baseURL_.setPath(QString());
}

QNetworkRequest CloudAPI::request(const QString& path, const QString& key, const QUrlQuery& query) const
{
    if (!keyAllowed(key)) throw CloudError::invalidKey();
    QUrl url = baseURL_;
    url.setPath(QLatin1Char('/') + path);
    if (!query.isEmpty()) url.setQuery(query);
    QNetworkRequest request(url);
    request.setTransferTimeout(requestTimeout);
    request.setRawHeader("Authorization", "Bearer " + key.toLatin1());
    request.setRawHeader("Accept", "application/json");
    return request;
}

// Sends one request and returns its status and body, leaving the judgement of the status to
// check(). The body device is not owned here and must stay open until the task ends. Cancellation,
// an oversized answer and transport failures are thrown.
QCoro::Task<CloudAPI::Answer> CloudAPI::exchange(QNetworkRequest request, QByteArray method, QIODevice* body, Progress progress,
                                                 CancellableTask* cancel)
{
    if (cancel && cancel->isCancelled()) throw CancellationError();
    NetworkSession::Reply reply = session_.send(request, method, body);
    QNetworkReply* running = reply.get();
    Answer answer;
    bool tooLarge = false;
    // The body is read as it comes, so an answer past the limit is cut off instead of held in memory.
    connect(running, &QNetworkReply::readyRead, running, [&] {
        answer.body += running->readAll();
        if (answer.body.size() > maximumAnswerBytes) {
            // Set before the abort, which ends the reply and can resume the coroutine at once.
            tooLarge = true;
            running->abort();
        }
    });
    if (progress) {
        // The lambdas refer to locals of this coroutine; with the reply as their context they are
        // disconnected when it goes.
        connect(running, &QNetworkReply::uploadProgress, running, [&](qint64 sent, qint64 total) {
            // The total can be 0 or unknown (-1), which would give no usable fraction. With 512 of
            // 2048 bytes sent, progress gets 0.25.
            if (total >= 1) progress(std::clamp(double(sent) / double(total), 0.0, 1.0));
        });
    }
    if (cancel) connect(cancel, &CancellableTask::cancelRequested, running, &QNetworkReply::abort);

    co_await running;

    // The order matters: a cancelled or oversized exchange was aborted here, and the transport
    // test would otherwise report that abort as a network failure.
    if (cancel && cancel->isCancelled()) throw CancellationError();
    if (tooLarge) throw CloudError::invalidResponse();
    if (NetworkSession::failedInTransport(*running)) throw NetworkSession::failure(*running);
    // Takes what arrived after the last readyRead. The limit is not tested again here; check()
    // does that.
    answer.body += running->readAll();
    const QVariant status = running->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Without an HTTP status the field stays empty, and check() rejects the answer.
    if (status.isValid()) answer.status = status.toInt();
    co_return answer;
}

// Returns only for the expected status. Any other status throws: with the service's own code and
// message when the body decodes, else with the bare status number.
void CloudAPI::check(const QByteArray& body, std::optional<int> status, int expected)
{
    if (!status || body.size() > maximumAnswerBytes) throw CloudError::invalidResponse();
    if (*status == expected) return;
    // Kept outside the try block, because throwing it inside would let the catch below replace it
    // with the plain status error.
    std::optional<CloudError> failure;
    try {
        failure = CloudJson::decode(body, [](const Json::Sorted& json) {
            return CloudError(Json::stringAt(json, "error"), ServiceText::readable(Json::stringAt(json, "message")));
        });
    } catch (const CloudError&) {
        throw CloudError::httpStatus(*status);
    }
    throw *failure;
}

// The key is taken by value, as in the other calls, so the coroutine has its own copy after it
// suspends.
QCoro::Task<CloudAccount> CloudAPI::account(QString key, CancellableTask* cancel)
{
    // Each call is named before it is awaited: temporaries inside a co_await expression are not safe with
    // every compiler.
    QCoro::Task<Answer> exchanging = exchange(request(QStringLiteral("v1/account"), key), "GET", nullptr, {}, cancel);
    const Answer answer = co_await std::move(exchanging);
    check(answer.body, answer.status, 200);
    co_return CloudAccount::decode(answer.body);
}

// Fetches one page, starting at the given cursor or from the beginning without one. One bad entry
// rejects the whole page, so callers never get part of it.
QCoro::Task<CloudPage> CloudAPI::captures(QString key, std::optional<QString> before, CancellableTask* cancel)
{
    QUrlQuery query;
    if (before) {
        if (!validCursor(*before)) throw CloudError::invalidResponse();
        query.addQueryItem(QStringLiteral("before"), *before);
    }
    QCoro::Task<Answer> exchanging = exchange(request(QStringLiteral("v1/captures"), key, query), "GET", nullptr, {}, cancel);
    const Answer answer = co_await std::move(exchanging);
    check(answer.body, answer.status, 200);
    const CloudPage page = CloudPage::decode(answer.body);

    if (page.captures.size() > 100) throw CloudError::invalidResponse();
    QSet<QString> ids;
    for (const CloudCapture& capture : page.captures) ids.insert(capture.id);
    // The set drops repeats: three captures with two distinct ids give 2 against 3, and the page
    // is refused.
    if (ids.size() != page.captures.size()) throw CloudError::invalidResponse();
    // Checked now because the caller will hand this cursor back as `before` for the next page.
    if (page.nextCursor && !validCursor(*page.nextCursor)) throw CloudError::invalidResponse();
    for (const CloudCapture& capture : page.captures) {
        validateLink(capture.shareURL, capture.id);
        if (!fileSizeAllowed(capture.size) || !CloudDownload::extensions().contains(capture.mime)) {
            throw CloudError::invalidResponse();
        }
    }
    co_return page;
}

QCoro::Task<CloudReceipt> CloudAPI::upload(PreparedCloudUpload upload, QString key, Progress progress, CancellableTask* cancel)
{
    if (!fileSizeAllowed(upload.size)) throw CloudError::fileLimit();
    QNetworkRequest sending = request(QStringLiteral("v1/captures"), key);
    // The announced length is the prepared size, the same number the receipt must repeat below.
    sending.setRawHeader("Content-Length", QByteArray::number(qlonglong(upload.size)));
    sending.setRawHeader("Content-Type", upload.mime.toUtf8());
    // A name that cannot be encoded is left out and the upload goes on without it.
    if (const auto name = encodedName(upload.name)) sending.setRawHeader("X-Vesk-Name", *name);

    // Streamed from the file: the body never sits in memory whole.
    QFile file(upload.url.toLocalFile());
    if (!upload.url.isLocalFile() || !file.open(QIODevice::ReadOnly)) {
        throw PlatformError(QStringLiteral("Could not read %1: %2.").arg(upload.url.toDisplayString(), file.errorString()));
    }
    // The file is a local of this coroutine and so stays open until the exchange is over.
    QCoro::Task<Answer> exchanging = exchange(sending, "POST", &file, progress, cancel);
    const Answer answer = co_await std::move(exchanging);
    check(answer.body, answer.status, 201);
    const CloudReceipt receipt = CloudReceipt::decode(answer.body);
    validateLink(receipt.shareURL, receipt.id);
    if (receipt.size != upload.size) throw CloudError::invalidResponse();
    co_return receipt;
}

QCoro::Task<> CloudAPI::remove(QString id, QString key, CancellableTask* cancel)
{
    // The id becomes part of the path; limiting it to hexadecimal digits rules out slashes and
    // dots that would address something else.
    if (!validID(id)) throw CloudError::invalidResponse();
    QCoro::Task<Answer> exchanging = exchange(request(QStringLiteral("v1/captures/") + id, key), "DELETE", nullptr, {}, cancel);
    const Answer answer = co_await std::move(exchanging);
    check(answer.body, answer.status, 204);
}

// Checks the capture before any request is made, fetches the body into the delegate's folder, and
// publishes it to the destination as the last step. An answer refused on the way never reaches
// publish().
QCoro::Task<> CloudAPI::download(CloudCapture capture, QString key, QUrl destination, Progress progress, CancellableTask* cancel)
{
    if (cancel && cancel->isCancelled()) throw CancellationError();
    if (!validID(capture.id) || !fileSizeAllowed(capture.size) || !CloudDownload::extensions().contains(capture.mime)
        || !destination.isLocalFile()) {
        throw CloudError::invalidResponse();
    }
    QNetworkRequest fetching = request(QStringLiteral("v1/captures/%1/file").arg(capture.id), key);
    // Replaces the JSON type set by request().
    fetching.setRawHeader("Accept", capture.mime.toUtf8());
    // Also keeps the body as sent, so its length is the one announced.
    fetching.setRawHeader("Accept-Encoding", "identity");

    CloudDownloadDelegate delegate(capture.size, progress);
    // The delegate removes its folder when it goes, on every path out of here.
    QCoro::Task<CloudDownloadDelegate::Outcome> running = delegate.run(fetching, session_.configuration(), cancel);
    const CloudDownloadDelegate::Outcome outcome = co_await std::move(running);
    // Tested before the outcome is judged, so a cancelled download ends as cancelled rather than
    // as a bad answer.
    if (cancel && cancel->isCancelled()) throw CancellationError();

    if (outcome.status != 200) {
        // Judged as the failed answer it is: check throws for any status but the one expected.
        check(CloudDownload::head(outcome.file, maximumAnswerBytes), outcome.status, 200);
    }
    // The address must be the one requested, so an answer that came from elsewhere is refused even
    // if its type and length fit.
    if (delegate.exceeded() || outcome.url != fetching.url() || outcome.mimeType != capture.mime
        || outcome.contentLength != capture.size) {
        throw CloudError::invalidResponse();
    }
    CloudDownload::publish(QUrl::fromLocalFile(outcome.file), destination, capture, cancel);
    if (progress) progress(1.0);
}

// A share link must have the base URL's scheme, host and port and the path /s/ followed by the id
// of its capture. Ports are compared as written: a link that spells out :443 does not match a base
// without a port.
void CloudAPI::validateLink(const QUrl& link, const QString& id) const
{
    if (!validID(id) || link.scheme() != baseURL_.scheme() || link.host() != baseURL_.host() || link.port() != baseURL_.port()
        || !link.userInfo().isEmpty() || link.hasQuery() || link.hasFragment()
        || link.path(QUrl::FullyDecoded) != QStringLiteral("/s/") + id) {
        throw CloudError::invalidResponse();
    }
}

// An id is 48 digits from 0-9 and a-f; capital letters are refused.
bool CloudAPI::validID(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    return bytes.size() == 48
        && std::all_of(bytes.begin(), bytes.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// A cursor is 1 to 12 decimal digits, a dot and an id. Empty parts are kept when splitting, so a
// doubled dot gives three parts and fails.
bool CloudAPI::validCursor(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    if (parts.size() != 2) return false;
    const QString& digits = parts[0];
    if (digits.isEmpty() || digits.size() > 12) return false;
    // Compared by range because QChar::isDigit() would also accept digits of other scripts.
    if (!std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); })) {
        return false;
    }
    return validID(parts[1]);
}

// Percent-encodes a file name for a header, leaving letters, marks and numbers as UTF-8: "My
// clip.png" becomes "My%20clip%2Epng". Gives nothing when the name holds half of a surrogate pair.
std::optional<QByteArray> CloudAPI::encodedName(const QString& name)
{
    QByteArray encoded;
    for (qsizetype i = 0; i < name.size(); ++i) {
        char32_t scalar = name[i].unicode();
        if (QChar::isHighSurrogate(scalar) && i + 1 < name.size() && name[i + 1].isLowSurrogate()) {
            scalar = QChar::surrogateToUcs4(name[i], name[i + 1]);
            // The pair is one character, so its second half is skipped.
            ++i;
        } else if (QChar::isSurrogate(scalar)) {
            return std::nullopt;
        }
        const QByteArray bytes = QString::fromUcs4(&scalar, 1).toUtf8();
        if (keepsInName(scalar)) {
            encoded += bytes;
        } else {
            // Padding keeps two digits per byte: a line feed becomes %0A, not %A.
            for (const char byte : bytes) encoded += '%' + QByteArray::number(quint8(byte), 16).toUpper().rightJustified(2, '0');
        }
    }
    return encoded;
}

} // namespace vesk
