#pragma once

#include "platform/network/NetworkSession.h"
#include "sharing/CloudAccount.h"
#include "sharing/CloudCapture.h"
#include "sharing/CloudPage.h"
#include "sharing/CloudReceipt.h"
#include "sharing/PreparedCloudUpload.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace vesk {

class CancellableTask;

// The one client of the sharing service: builds its requests, sends them through one session and hands
// back only answers that passed every rule of the protocol. The access key is the caller's; the client keeps
// none. Several requests may be in flight at once.
//
// Every operation may be given a task whose cancellation aborts the request (it then throws
// CancellationError); the task must outlive the operation. Failures are CloudError, transport failures the
// session's PlatformError.
class CloudAPI : public QObject {
    Q_OBJECT
public:
    // Takes a fraction from 0 to 1.
    using Progress = std::function<void(double)>;

    // Throws "invalid_endpoint" unless the base URL is https (any host and port) or http on 127.0.0.1,
    // without user, password, query or fragment, and with an empty path or "/".
    explicit CloudAPI(const QUrl& baseURL, NetworkSessionConfiguration configuration = {}, QObject* parent = nullptr);

    QUrl baseURL() const { return baseURL_; }
    const NetworkSessionConfiguration& configuration() const { return session_.configuration(); }

    QCoro::Task<CloudAccount> account(QString key, CancellableTask* cancel = nullptr);
    QCoro::Task<CloudPage> captures(QString key, std::optional<QString> before, CancellableTask* cancel = nullptr);
    QCoro::Task<CloudReceipt> upload(PreparedCloudUpload upload, QString key, Progress progress, CancellableTask* cancel = nullptr);
    QCoro::Task<> remove(QString id, QString key, CancellableTask* cancel = nullptr);
    // Saves the capture's file at the destination (a file URL) only once it has been checked whole; the
    // destination is otherwise left as it was.
    QCoro::Task<> download(CloudCapture capture, QString key, QUrl destination, Progress progress, CancellableTask* cancel = nullptr);

    // 48 lower-case hexadecimal characters.
    static bool validID(const QString& text);
    // 1 to 12 decimal digits, one ".", then a capture id.
    static bool validCursor(const QString& text);
    // The display name as the upload sends it: letters, marks and digits of any script kept, every byte of
    // anything else as "%XX"; absent when the text is not valid Unicode.
    static std::optional<QByteArray> encodedName(const QString& name);
    // Judges a finished answer (its status absent when it was not HTTP) against the one status that
    // succeeds; throws the CloudError the answer stands for.
    static void check(const QByteArray& body, std::optional<int> status, int expected);

    // The largest answer body read.
    static constexpr qint64 maximumAnswerBytes = 262144;
    // Stored and uploaded files have 12 to 50,000,000 bytes.
    static bool fileSizeAllowed(std::int64_t size) { return size >= 12 && size <= 50000000; }

private:
    struct Answer {
        std::optional<int> status;
        QByteArray body;
    };

    QNetworkRequest request(const QString& path, const QString& key, const QUrlQuery& query = {}) const;
    QCoro::Task<Answer> exchange(QNetworkRequest request, QByteArray method, QIODevice* body, Progress progress,
                                 CancellableTask* cancel);
    void validateLink(const QUrl& link, const QString& id) const;

    QUrl baseURL_;
    NetworkSession session_;
};

} // namespace vesk
