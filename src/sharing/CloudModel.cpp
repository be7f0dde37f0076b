/*
 * Holds the connection to the sharing service and runs the listing, deleting, uploading and
 * downloading that depend on it. Operations copy generation_ before they wait and compare it
 * afterwards; disconnect() replaces it, which makes their answers stale. refresh(), connect() and
 * remove() keep each other out through loading_, while uploads are entered in tasks by library
 * item and the download in downloadTask. An upload is prepared on a worker thread, sent, and
 * followed by a refresh. Views learn of changes through the signals the setters emit.
 */
#include "sharing/CloudModel.h"

#include "library/AppModel.h"
#include "library/CancellationError.h"
#include "library/CaptureItem.h"
#include "library/InBackground.h"
#include "library/LibraryStore.h"
#include "library/VeskError.h"
#include "platform/Clipboard.h"
#include "platform/ImageInput.h"
#include "platform/Platform.h"
#include "platform/PlatformError.h"
#include "platform/network/NetworkSession.h"
#include "sharing/CloudConfiguration.h"
#include "sharing/CloudError.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPointer>
#include <QSet>

#include <atomic>

namespace vesk {
namespace {

const QString upToDate = QStringLiteral("Up to date. Upload only the captures you choose.");

const QString unavailable = QStringLiteral("Cannot connect to Vesk Cloud. Your captures remain on your computer.");
const QString linkCopied = QStringLiteral("Share link copied.");
// Compared with the size of tasks, where a cancelled upload still counts until it has wound down.
constexpr std::size_t mostUploads = 4;

// A state that ends an upload or refuses one: it carries a fresh operation id, so late progress misses it.
CloudUploadState endedUpload(const QString& title, const QString& message, double fraction = 0, std::optional<QUrl> link = std::nullopt)
{
    return CloudUploadState{QUuid::createUuid(), title, message, fraction, false, std::move(link)};
}

QString savedCopy(const CloudCapture& capture)
{
    return QStringLiteral("Saved a copy of %1. The hosted capture is unchanged.").arg(capture.name);
}

// Whether the request failed before the service could answer it: in the network, at a proxy or at its setting.
bool unreachable(const std::exception& error)
{
    // A PlatformError of another category does not count, only one raised under the network
    // session's own.
    const auto* platform = dynamic_cast<const PlatformError*>(&error);
    return platform && platform->code().category() == NetworkSession::errorCategory();
}

// Whether a failed transfer was stopped rather than broken.
bool wasCancelled(const std::exception& error, const CancellableTask& task)
{
    // The task is asked first, because a stopped transfer can surface as an error of another kind.
    if (task.isCancelled() || dynamic_cast<const CancellationError*>(&error)) return true;
    const auto* platform = dynamic_cast<const PlatformError*>(&error);
    return platform && platform->code() == std::error_code(QNetworkReply::OperationCanceledError, NetworkSession::errorCategory());
}

std::unique_ptr<CloudAPI> productionClient()
{
    // A missing address and one that CloudAPI refuses both end in a null client, which the
    // constructor turns into the "unavailable" message.
    const std::optional<QUrl> url = CloudConfiguration::productionURL();
    if (!url) return nullptr;
    try {
        return std::make_unique<CloudAPI>(*url);
    } catch (const CloudError&) {
        return nullptr;
    }
}

} // namespace

// The opening message tests the member api_, as the parameter is already empty after the move.
// This relies on api_ being declared before message_ in the class.
CloudModel::CloudModel(std::unique_ptr<CloudAPI> api, CloudKeychain credentials, CopyLink copyLink, Announce announce, QObject* parent)
    : QObject(parent)
    , api_(std::move(api))
    , credentials_(std::move(credentials))
    , copyLink_(std::move(copyLink))
    , announce_(std::move(announce))
    , message_(api_ ? QStringLiteral("Connect your Vesk Cloud account to share captures.") : unavailable)
{
}

CloudModel& CloudModel::shared()
{
    // Created by the first call and not deleted. The first call must come from the main thread,
    // since a QObject belongs to the thread that creates it.
    static auto* instance = [] {
        // The keychain needs a server name even when there is no client, hence the fallback to the
        // built-in host.
        const QUrl server = CloudConfiguration::productionURL().value_or(QUrl(QStringLiteral("https://") + CloudConfiguration::builtInHost()));
        return new CloudModel(
            productionClient(), CloudKeychain::sharing(server),
            [](const QUrl& link) { Platform::clipboard().setText(link.toString(QUrl::FullyEncoded)); },
            [](const QString& sentence) { AppModel::shared().setStatus(sentence); });
    }();
    return *instance;
}

QCoro::Task<> CloudModel::restore()
{
    if (!api_ || restored_) co_return;
    // Set before the first wait, so a second call during an unlock prompt returns at once. It also
    // stays set when the read fails, so the keyring is not asked again.
    restored_ = true;
    const QUuid generation = generation_;
    std::optional<QString> stored;
    try {
        QCoro::Task<std::optional<QString>> reading = credentials_.read();
        stored = co_await std::move(reading);
    } catch (const std::exception& error) {
        if (generation_ == generation) setMessage(describe(error));
        co_return;
    }
    // A disconnect or connect while the keyring was answering has the last word.
    if (!stored || key_ || generation_ != generation) co_return;
    key_ = stored;
    // The key has not been checked yet. If the refresh fails, connected_ stays true but account_
    // stays empty, so canShare() still refuses.
    setConnected(true);
    QCoro::Task<> refreshing = refresh(false);
    co_await std::move(refreshing);
}

QCoro::Task<> CloudModel::refresh(bool more)
{
    if (!api_ || !key_ || loading_) co_return;
    std::optional<QString> cursor;
    if (more) {
        if (!nextCursor_) co_return;
        cursor = nextCursor_;
    }
    const QUuid generation = generation_;
    // A copy, because disconnect() may clear key_ while the two requests are under way.
    const QString key = *key_;
    setLoading(true);
    try {
        QCoro::Task<CloudAccount> reading = api_->account(key);
        const CloudAccount account = co_await std::move(reading);
        QCoro::Task<CloudPage> listing = api_->captures(key, cursor);
        const CloudPage page = co_await std::move(listing);
        // Both answers are in before either is stored, so a failed listing leaves the earlier
        // account and captures in place. Leaving here without clearing loading_ is right:
        // disconnect() has cleared it, and a newer operation may have set it again.
        if (generation_ != generation) co_return;
        setAccount(account);
        if (more) {
            QList<CloudCapture> merged = captures_;
            // Pages can overlap when the hosted list changes between two requests. With a, b, c
            // listed and a page of c, d, only d is appended.
            QSet<QString> known;
            for (const CloudCapture& capture : captures_) known.insert(capture.id);
            for (const CloudCapture& capture : page.captures) {
                if (!known.contains(capture.id)) merged.append(capture);
            }
            setCaptures(merged);
        } else {
            setCaptures(page.captures);
        }
        // A service that hands back the cursor it was sent would page forever.
        setNextCursor(page.nextCursor == cursor ? std::nullopt : page.nextCursor);
        setRefreshFailure(std::nullopt);
        setMessage(upToDate);
    } catch (const std::exception& error) {
        if (generation_ == generation) {
            setRefreshFailure(RefreshFailure{describe(error), unreachable(error)});
            setMessage(describe(error));
        }
    }
    // loading_ belongs to the current generation; a stale refresh must not clear it for a newer
    // operation.
    if (generation_ == generation) setLoading(false);
}

QCoro::Task<> CloudModel::connect(QString credential)
{
    // Connecting keeps the same generation, so a transfer started with the earlier key would pass
    // for one of the new connection. That is why none may be running.
    if (!api_ || loading_ || !tasks.empty() || downloadTask) co_return;
    setLoading(true);
    const QUuid generation = generation_;
    try {
        // The new key is tried directly and key_ stays untouched, so a refused key replaces
        // neither the one in use nor the one in the keyring.
        QCoro::Task<CloudAccount> reading = api_->account(credential);
        const CloudAccount account = co_await std::move(reading);
        QCoro::Task<CloudPage> listing = api_->captures(credential, std::nullopt);
        const CloudPage page = co_await std::move(listing);
        if (generation_ != generation) co_return;
        // Saved before any state changes: if the keyring refuses, the model stays as it was and
        // only the message tells of it.
        QCoro::Task<> saving = credentials_.save(credential);
        co_await std::move(saving);
        if (generation_ != generation) co_return;
        key_ = credential;
        setConnected(true);
        // Keeps a later restore() from reading the keyring again.
        restored_ = true;
        setAccount(account);
        setCaptures(page.captures);
        setNextCursor(page.nextCursor);
        setRefreshFailure(std::nullopt);
        setMessage(upToDate);
    } catch (const std::exception& error) {
        if (generation_ == generation) setMessage(describe(error));
    }
    if (generation_ == generation) setLoading(false);
}

QCoro::Task<> CloudModel::disconnect()
{
    // The keyring comes first. If the key cannot be deleted, nothing is cancelled or cleared and
    // the connection stays usable.
    try {
        QCoro::Task<> removing = credentials_.remove();
        co_await std::move(removing);
    } catch (const std::exception& error) {
        setMessage(describe(error));
        co_return;
    }
    // Renewed before the cancelling, so that the stopped transfers find themselves stale and write
    // no "cancelled" sentence over the state cleared below.
    generation_ = QUuid::createUuid();
    // Each cancelled transfer removes its own handle when it has ended.
    for (const auto& [item, task] : tasks) task->cancel();
    if (downloadTask) downloadTask->cancel();
    // The download's own ending skips this for an old generation, so it has to be reset here. The
    // same holds for loading_ below.
    setDownloadingID(std::nullopt);
    setDownloadProgress(0);
    key_.reset();
    setConnected(false);
    setLoading(false);
    setAccount(std::nullopt);
    setCaptures({});
    setNextCursor(std::nullopt);
    setRefreshFailure(std::nullopt);
    if (!uploads_.empty()) {
        uploads_.clear();
        Q_EMIT uploadsChanged();
    }
    setMessage(QStringLiteral("Disconnected on this computer. Existing share links are unchanged."));
}

QCoro::Task<> CloudModel::remove(CloudCapture capture)
{
    // A capture cannot be deleted while it is being downloaded; a download of another one does not
    // stand in the way.
    if (!api_ || !key_ || loading_ || downloadingID_ == capture.id) co_return;
    const QUuid generation = generation_;
    const QString key = *key_;
    setLoading(true);
    try {
        QCoro::Task<> deleting = api_->remove(capture.id, key);
        co_await std::move(deleting);
        if (generation_ != generation) co_return;
        QList<CloudCapture> kept;
        for (const CloudCapture& listed : captures_) {
            if (listed.id != capture.id) kept.append(listed);
        }
        setCaptures(kept);
        bool rewritten = false;
        for (auto& [item, state] : uploads_) {
            // An upload without a link holds an empty optional, which equals no URL, so running
            // and failed uploads are passed over.
            if (state.link != capture.shareURL) continue;
            // The fresh id and the cleared link keep the item from offering an address that no
            // longer works. state is a reference, so this rewrites the map entry, and one signal
            // after the loop covers them all.
            state = CloudUploadState{QUuid::createUuid(), QStringLiteral("Capture"),
                                     QStringLiteral("Share deleted. Your local capture is unchanged."), 0, false, std::nullopt};
            rewritten = true;
        }
        if (rewritten) Q_EMIT uploadsChanged();
        // Deleting changes the usage, so it is read again. If that fails, the capture is already
        // off the list and only the message shows the error.
        QCoro::Task<CloudAccount> reading = api_->account(key);
        const CloudAccount account = co_await std::move(reading);
        if (generation_ != generation) co_return;
        setAccount(account);
        setMessage(QStringLiteral("Share deleted. Your local capture is unchanged."));
    } catch (const std::exception& error) {
        if (generation_ == generation) setMessage(describe(error));
    }
    if (generation_ == generation) setLoading(false);
}

void CloudModel::copy(const QUrl& link)
{
    if (!canShare()) {
        setMessage(QStringLiteral("Connect to Vesk Cloud before copying a share link."));
        return;
    }
    copyLink_(link);
    setMessage(linkCopied);
}

void CloudModel::share(const CaptureItem& item, const QUrl& file)
{
    // Only the item's own file directly in the library goes out, whatever the index says its name is.
    const bool ownFile = file.isLocalFile() && LibraryStore::isValidFileName(item.filename) && QFileInfo(file.toLocalFile()).fileName() == item.filename;
    // The closure runs on a worker thread, so it holds copies and touches neither the model nor
    // the item. A file that fails the check is refused in there too, which makes it end as a
    // failed upload with a sentence on the item.
    upload(item.id, item.title, [file, ownFile, video = item.isVideo, title = item.title](const std::function<void()>& checkCancelled) {
        const QString path = file.toLocalFile();
        if (!ownFile || !QFileInfo(path).isFile()) throw VeskError(QStringLiteral("Could not read this capture."));
        if (video) return PreparedCloudUpload::recording(file, title, checkCancelled);
        QFile opened;
        if (!ImageInput::openRegularFile(opened, QFile::encodeName(path))) throw VeskError(QStringLiteral("Could not read this capture."));
        QImageReader reader(&opened);
        const QImage image = reader.read();
        if (image.isNull()) throw VeskError(QStringLiteral("Could not read this capture."));
        return PreparedCloudUpload::image(image, title);
    });
}

void CloudModel::share(const QImage& image, const CaptureItem& item)
{
    // QImage shares its pixels until one copy is changed, so painting on the editor's image
    // afterwards does not alter what is uploaded.
    upload(item.id, item.title, [image, title = item.title](const std::function<void()>&) { return PreparedCloudUpload::image(image, title); });
}

void CloudModel::upload(const QUuid& id, const QString& title, Preparation prepare)
{
    if (!api_) {
        setMessage(unavailable);
        return;
    }
    // Without a connection only the message changes; the refusals further down also leave a state
    // on the item.
    if (!key_ || !connected_) {
        setMessage(QStringLiteral("Connect to Vesk Cloud before uploading."));
        return;
    }
    if (!canShare()) {
        const QString sentence = QStringLiteral("Wait for your Vesk Cloud account to load, then try again.");
        setMessage(sentence);
        setUpload(id, endedUpload(title, sentence));
        return;
    }
    // Checked before the limit, so asking again for an item already uploading neither replaces its
    // progress nor reports that too many are running.
    if (tasks.count(id)) return;
    if (tasks.size() >= mostUploads) {
        const QString sentence = QStringLiteral("Wait for a current upload to finish.");
        setMessage(sentence);
        setUpload(id, endedUpload(title, sentence));
        return;
    }
    const QUuid operation = QUuid::createUuid();
    setUpload(id, CloudUploadState{operation, title, QStringLiteral("Preparing your capture…"), 0, true, std::nullopt});
    auto task = std::make_shared<CancellableTask>();
    // Entered before runUpload() is called: a QCoro task starts running at once, and its ending
    // looks for this entry.
    tasks[id] = task;
    // The returned task is dropped and the coroutine carries on by itself, which is why it takes
    // its arguments by value.
    runUpload(task, id, title, std::move(prepare), generation_, *key_, operation);
}

QCoro::Task<> CloudModel::runUpload(std::shared_ptr<CancellableTask> task, QUuid id, QString title, Preparation prepare, QUuid generation,
                                    QString key, QUuid operation)
{
    // Declared outside the try block so that the prepared file can be cleaned up on success, on
    // failure and when the connection has changed.
    std::optional<PreparedCloudUpload> prepared;
    bool transferring = false;
    // Reports of an upload that has ended, or of an earlier connection, move nothing.
    const CloudAPI::Progress progress = [self = QPointer<CloudModel>(this), generation, id, operation](double fraction) {
        if (!self || self->generation_ != generation) return;
        const auto found = self->uploads_.find(id);
        if (found == self->uploads_.end() || found->second.operationID != operation || !found->second.busy) return;
        found->second.fraction = fraction;
        // At 0.4 the item reads "Uploading…"; at 1 the bytes are out but the receipt is still
        // awaited, so it reads "Finishing upload…".
        found->second.message = fraction < 1 ? QStringLiteral("Uploading…") : QStringLiteral("Finishing upload…");
        Q_EMIT self->uploadsChanged();
    };
    try {
        if (task->isCancelled()) throw CancellationError();
        // Decoding, encoding and rendering stay off the main thread, which owns the task: the worker reads
        // a flag of its own.
        const auto stop = std::make_shared<std::atomic<bool>>(false);
        // The flag is shared by the slot and the worker, so it lives as long as either needs it,
        // and it is atomic because they run on different threads.
        QObject::connect(task.get(), &CancellableTask::cancelRequested, this, [stop] { *stop = true; });
        QCoro::Task<PreparedCloudUpload> preparing = inBackground([prepare = std::move(prepare), stop] {
            const std::function<void()> checkCancelled = [stop] {
                if (*stop) throw CancellationError();
            };
            return prepare(checkCancelled);
        });
        prepared = co_await std::move(preparing);
        // The preparation may finish without noticing a late cancel, so the task is asked again
        // before anything is sent.
        if (task->isCancelled()) throw CancellationError();
        // After a disconnect nothing is sent; control falls through to the cleanup at the end.
        if (generation_ == generation) {
            const auto found = uploads_.find(id);
            if (found != uploads_.end()) {
                found->second.message = QStringLiteral("Uploading…");
                Q_EMIT uploadsChanged();
            }
            QCoro::Task<CloudReceipt> sending = api_->upload(*prepared, key, progress, task.get());
            // True only while the answer to the upload is awaited. It stays true when that wait
            // throws, which is how the handler below recognises a transfer broken off midway.
            transferring = true;
            const CloudReceipt receipt = co_await std::move(sending);
            transferring = false;
            // The service may have stored it already; the cancelled sentence says so.
            if (task->isCancelled()) throw CancellationError();
            if (generation_ == generation) {
                copyLink_(receipt.shareURL);
                setUpload(id, endedUpload(title, QStringLiteral("Link copied. Anyone with this link can view the capture."), 1.0, receipt.shareURL));
                setMessage(linkCopied);
                if (announce_) announce_(linkCopied);
                QCoro::Task<> refreshing = refresh(false);
                co_await std::move(refreshing);
            }
        }
    } catch (const std::exception& error) {
        // Cleaned up before the failure is shown, then reset so that the common cleanup below does
        // not run a second time.
        if (prepared) prepared->cleanup();
        prepared.reset();
        if (generation_ == generation) {
            const bool cancelled = wasCancelled(error, *task);
            QString sentence = cancelled ? QStringLiteral("Upload cancelled. If it had already finished, it will appear in Vesk Cloud.")
                                         : describe(error);
            // A connection lost on the way says no more than the network's words.
            if (!cancelled && transferring && dynamic_cast<const PlatformError*>(&error)) {
                // Added for a platform error during the transfer only; a cancelled upload may have
                // been stored, so its sentence makes no such promise.
                sentence += QStringLiteral(" Nothing was shared; you can try the upload again.");
            }
            setUpload(id, endedUpload(title, sentence));
            setMessage(sentence);
            // The application's status line said what the last upload did; it must not keep an older success.
            if (!cancelled && announce_) announce_(sentence);
        }
    }
    if (prepared) prepared->cleanup();
    const auto entry = tasks.find(id);
    // finishUploads() may have emptied the map and a newer upload of the same item may have taken
    // the place, so only this task's own entry is erased.
    if (entry != tasks.end() && entry->second == task) tasks.erase(entry);
    // Comes last, so whoever waits for the end finds the file cleaned up and the entry gone.
    task->finish();
}

void CloudModel::download(const CloudCapture& capture, const QUrl& destination)
{
    // One download at a time: downloadTask stays set until the coroutine has ended, even after a
    // cancel.
    if (!api_ || !key_ || !connected_ || downloadTask) return;
    const QUuid generation = generation_;
    const QUuid operation = QUuid::createUuid();
    // Tells two downloads of the same capture apart, where the capture's id would match for both.
    downloadOperation_ = operation;
    setDownloadingID(capture.id);
    setDownloadProgress(0);
    setMessage(QStringLiteral("Downloading %1…").arg(capture.name));
    auto task = std::make_shared<CancellableTask>();
    downloadTask = task;
    runDownload(task, capture, destination, generation, operation);
}

QCoro::Task<> CloudModel::runDownload(std::shared_ptr<CancellableTask> task, CloudCapture capture, QUrl destination, QUuid generation,
                                      QUuid operation)
{
    // Reports arrive on the main thread; one of an earlier download or connection moves nothing.
    const CloudAPI::Progress progress = [self = QPointer<CloudModel>(this), generation, operation, id = capture.id](double fraction) {
        if (!self || self->generation_ != generation || self->downloadOperation_ != operation || self->downloadingID_ != id) return;
        self->setDownloadProgress(fraction);
    };
    try {
        // key_ is certain to be set: download() checked it and this line runs before the coroutine
        // first waits.
        QCoro::Task<> downloading = api_->download(capture, *key_, destination, progress, task.get());
        co_await std::move(downloading);
        if (generation_ == generation) {
            // Shown at once, as the refresh may take a while or return early when another
            // operation is loading.
            setMessage(savedCopy(capture));
            QCoro::Task<> refreshing = refresh(false);
            co_await std::move(refreshing);
            // Still the latest news after the refresh wrote its own.
            if (generation_ == generation) setMessage(savedCopy(capture));
        }
    } catch (const std::exception& error) {
        if (generation_ == generation) {
            setMessage(wasCancelled(error, *task) ? QStringLiteral("Download canceled. No unfinished file was saved.") : describe(error));
        }
    }
    if (downloadTask == task) downloadTask.reset();
    // For an old generation disconnect() has already cleared the id, and a newer download may have
    // set its own.
    if (generation_ == generation) setDownloadingID(std::nullopt);
    task->finish();
}

void CloudModel::setUpload(const QUuid& item, const CloudUploadState& state)
{
    // Signals without comparing, unlike the setters below.
    uploads_[item] = state;
    Q_EMIT uploadsChanged();
}

QCoro::Task<> CloudModel::finishUploads(bool cancel)
{
    // The map is taken out first because uploads erase themselves from tasks as they end, which
    // would otherwise disturb the loops over it.
    const auto running = std::exchange(tasks, {});
    if (cancel) {
        for (const auto& [id, task] : running) task->cancel();
    }
    // The waits follow one another, but the uploads wind down side by side, so the whole takes
    // about as long as the slowest.
    for (const auto& [id, task] : running) co_await task->ended();
}

// The setters from here on share one pattern: an equal value is ignored, and a new one is stored
// before the signal, so a slot that reads the property sees the new value.
void CloudModel::setConnected(bool connected)
{
    if (connected_ == connected) return;
    connected_ = connected;
    Q_EMIT connectedChanged();
}

void CloudModel::setLoading(bool loading)
{
    if (loading_ == loading) return;
    loading_ = loading;
    Q_EMIT loadingChanged();
}

void CloudModel::setAccount(std::optional<CloudAccount> account)
{
    if (account_ == account) return;
    account_ = std::move(account);
    Q_EMIT accountChanged();
}

void CloudModel::setCaptures(QList<CloudCapture> captures)
{
    if (captures_ == captures) return;
    captures_ = std::move(captures);
    Q_EMIT capturesChanged();
}

void CloudModel::setNextCursor(std::optional<QString> cursor)
{
    if (nextCursor_ == cursor) return;
    nextCursor_ = std::move(cursor);
    Q_EMIT nextCursorChanged();
}

void CloudModel::setDownloadingID(std::optional<QString> id)
{
    if (downloadingID_ == id) return;
    downloadingID_ = std::move(id);
    // The id and the progress share this signal, so a slot has to read both.
    Q_EMIT downloadChanged();
}

void CloudModel::setDownloadProgress(double fraction)
{
    // An exact comparison: the smallest step in progress is signalled, only a repeated value is
    // not.
    if (downloadProgress_ == fraction) return;
    downloadProgress_ = fraction;
    Q_EMIT downloadChanged();
}

void CloudModel::setMessage(const QString& message)
{
    if (message_ == message) return;
    message_ = message;
    Q_EMIT messageChanged();
}

void CloudModel::setRefreshFailure(std::optional<RefreshFailure> failure)
{
    if (refreshFailure_ == failure) return;
    refreshFailure_ = std::move(failure);
    Q_EMIT refreshFailureChanged();
}

} // namespace vesk
