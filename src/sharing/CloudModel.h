#pragma once

#include "library/CancellableTask.h"
#include "sharing/CloudAPI.h"
#include "sharing/CloudAccount.h"
#include "sharing/CloudCapture.h"
#include "sharing/CloudKeychain.h"
#include "sharing/CloudUploadState.h"
#include "sharing/PreparedCloudUpload.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace vesk {

// The sharing model: the connection to the sharing service, the account's usage, the hosted captures page
// by page, the transfers and one status sentence. Lives on the main thread and never throws: every
// operation ends in `message`. A disconnect starts a new generation; results of operations started before
// it are dropped without touching any state.
struct CaptureItem;

class CloudModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool connected READ connected NOTIFY connectedChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
    Q_PROPERTY(double downloadProgress READ downloadProgress NOTIFY downloadChanged)
public:
    using CopyLink = std::function<void(const QUrl&)>;
    // Writes a sentence into the application's status line.
    using Announce = std::function<void(const QString&)>;
    // Makes the file of an upload; runs off the main thread.
    using Preparation = std::function<PreparedCloudUpload(const std::function<void()>& checkCancelled)>;

    // Without a client, sharing is unavailable for the life of the model.
    CloudModel(std::unique_ptr<CloudAPI> api, CloudKeychain credentials, CopyLink copyLink, Announce announce, QObject* parent = nullptr);

    // The model of the built-in service, with the key in the user's keyring, links put on the clipboard and
    // news in the application's status line.
    static CloudModel& shared();

    // Present exactly when sharing is available.
    CloudAPI* api() const { return api_.get(); }

    // Opens the application's cloud window; set by the shell at launch.
    std::function<void()> onShowCloud;

    bool connected() const { return connected_; }
    bool loading() const { return loading_; }
    const std::optional<CloudAccount>& account() const { return account_; }
    const QList<CloudCapture>& captures() const { return captures_; }
    const std::optional<QString>& nextCursor() const { return nextCursor_; }
    const std::map<QUuid, CloudUploadState>& uploads() const { return uploads_; }
    const std::optional<QString>& downloadingID() const { return downloadingID_; }
    double downloadProgress() const { return downloadProgress_; }
    QString message() const { return message_; }
    bool canShare() const { return connected_ && account_.has_value(); }

    // Why the last refresh failed, until one succeeds: its sentence, and whether the service was reached at all
    // (not when the network, a proxy or the proxy setting stopped it first). The window says it in place of a
    // list it could not read.
    struct RefreshFailure {
        QString sentence;
        bool unreachable = false;
        bool operator==(const RefreshFailure&) const = default;
    };
    const std::optional<RefreshFailure>& refreshFailure() const { return refreshFailure_; }

    // Once per process: takes up the stored key and refreshes.
    QCoro::Task<> restore();
    // Reloads the usage and the first page, or with `more` appends the next older page.
    QCoro::Task<> refresh(bool more);
    // Checks the key with the service, stores it and loads the first page; refused while transfers run.
    QCoro::Task<> connect(QString credential);
    // Forgets the stored key, stops every transfer and clears the state.
    QCoro::Task<> disconnect();
    // Deletes the hosted copy; local captures are untouched.
    QCoro::Task<> remove(CloudCapture capture);
    void copy(const QUrl& link);
    // Starts the one download of a hosted capture to the chosen file.
    void download(const CloudCapture& capture, const QUrl& destination);

    // Uploads the capture as stored in the library: a recording as its MP4 file, a picture as a PNG of its
    // first image.
    void share(const CaptureItem& item, const QUrl& file);
    // Uploads the image (the editor's current rendering) as the library item and puts its link on the
    // clipboard. At most four uploads run at once; more are refused, not queued.
    void share(const QImage& image, const CaptureItem& item);

    // The upload state of a library item.
    void setUpload(const QUuid& item, const CloudUploadState& state);

    // Running uploads by library item, and the running download: the quit check cancels and awaits them.
    std::map<QUuid, std::shared_ptr<CancellableTask>> tasks;
    std::shared_ptr<CancellableTask> downloadTask;

    // Takes the running uploads, cancels each when asked, and resumes once every one has ended.
    QCoro::Task<> finishUploads(bool cancel);

Q_SIGNALS:
    void connectedChanged();
    void loadingChanged();
    void accountChanged();
    void capturesChanged();
    void nextCursorChanged();
    void uploadsChanged();
    void downloadChanged();
    void messageChanged();
    void refreshFailureChanged();

private:
    void upload(const QUuid& id, const QString& title, Preparation prepare);
    QCoro::Task<> runUpload(std::shared_ptr<CancellableTask> task, QUuid id, QString title, Preparation prepare, QUuid generation,
                            QString key, QUuid operation);
    QCoro::Task<> runDownload(std::shared_ptr<CancellableTask> task, CloudCapture capture, QUrl destination, QUuid generation,
                              QUuid operation);

    void setConnected(bool connected);
    void setLoading(bool loading);
    void setAccount(std::optional<CloudAccount> account);
    void setCaptures(QList<CloudCapture> captures);
    void setNextCursor(std::optional<QString> cursor);
    void setDownloadingID(std::optional<QString> id);
    void setDownloadProgress(double fraction);
    void setMessage(const QString& message);
    void setRefreshFailure(std::optional<RefreshFailure> failure);

    std::unique_ptr<CloudAPI> api_;
    CloudKeychain credentials_;
    CopyLink copyLink_;
    Announce announce_;

    bool connected_ = false;
    bool loading_ = false;
    std::optional<CloudAccount> account_;
    QList<CloudCapture> captures_;
    std::optional<QString> nextCursor_;
    std::map<QUuid, CloudUploadState> uploads_;
    std::optional<QString> downloadingID_;
    double downloadProgress_ = 0;
    QString message_;
    std::optional<RefreshFailure> refreshFailure_;

    std::optional<QString> key_;
    QUuid generation_ = QUuid::createUuid();
    bool restored_ = false;
    QUuid downloadOperation_ = QUuid::createUuid();
};

} // namespace vesk
