#pragma once

#include "platform/network/NetworkSessionConfiguration.h"

#include <QNetworkRequest>
#include <QObject>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <optional>

namespace vesk {

class CancellableTask;

// Runs one download into a private folder ("Vesk-download-<UUID>", 0700, in the temporary directory):
// the body goes straight to a 0600 file there and the transfer is cut off as soon as it passes the larger
// of the expected size and 262,144 bytes. The folder goes with the delegate, or earlier through cleanup().
class CloudDownloadDelegate : public QObject {
    Q_OBJECT
public:
    struct Outcome {
        QString file;
        int status = 0;
        QUrl url;
        QString mimeType; // the Content-Type without parameters; empty when none was sent
        std::optional<std::int64_t> contentLength;
    };

    CloudDownloadDelegate(std::int64_t expectedBytes, std::function<void(double)> progress);
    ~CloudDownloadDelegate() override;

    // Throws "invalid_response" when the body passed the cap or the answer was not HTTP, CancellationError
    // when the task was cancelled, the session's error for a transport failure and file errors as they come.
    QCoro::Task<Outcome> run(QNetworkRequest request, NetworkSessionConfiguration configuration, CancellableTask* cancel);

    bool exceeded() const { return exceeded_; }
    QString directory() const { return directory_; }
    void cleanup();

private:
    std::int64_t cap() const;

    const std::int64_t expectedBytes_;
    const std::function<void(double)> progress_;
    const QString directory_;
    bool exceeded_ = false;
};

} // namespace vesk
