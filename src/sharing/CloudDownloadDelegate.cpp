/*
 * Streams one GET answer into a file inside a private temporary folder and reports what came back.
 * The data handler writes each chunk as it arrives and records why it stopped the transfer; the
 * coroutine, resumed when the reply finishes, turns that record into an exception or an outcome.
 * An HTTP error status is returned like any other, leaving its judgement to the caller. The file
 * lasts only until cleanup, which the destructor runs, so it must be used or copied while the
 * delegate lives.
 */
#include "sharing/CloudDownloadDelegate.h"

#include "library/CancellableTask.h"
#include "library/CancellationError.h"
#include "library/FileDescriptor.h"
#include "library/Files.h"
#include "library/UuidText.h"
#include "platform/PlatformError.h"
#include "platform/network/NetworkSession.h"
#include "sharing/CloudAPI.h"
#include "sharing/CloudError.h"

#include <QDir>
#include <QScopedPointer>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace vesk {
namespace {

// Holds progress short of 1 while bytes arrive, since the file must still be put in place
// afterwards.
constexpr double highestProgressBeforePlacing = 0.98;

void writeAll(int fd, const QByteArray& bytes, const QString& path)
{
    // A write may take only part of the bytes, so the loop continues from the offset reached and
    // repeats interrupted calls.
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t done = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (done < 0) {
            if (errno == EINTR) continue;
            throw PlatformError::fromErrno(errno, QStringLiteral("write %1").arg(path));
        }
        written += done;
    }
}

} // namespace

CloudDownloadDelegate::CloudDownloadDelegate(std::int64_t expectedBytes, std::function<void(double)> progress)
    : expectedBytes_(expectedBytes)
    , progress_(std::move(progress))
    , directory_(Files::join(QDir::tempPath(), QStringLiteral("Vesk-download-") + newUuidText()))
{
}

CloudDownloadDelegate::~CloudDownloadDelegate()
{
    cleanup();
}

std::int64_t CloudDownloadDelegate::cap() const
{
    // The floor leaves room for an error answer larger than a small capture: with 1,000 bytes
    // expected, up to 262,144 are accepted; with 5,000,000 expected, the cap is 5,000,000.
    return std::max<std::int64_t>(expectedBytes_, CloudAPI::maximumAnswerBytes);
}

QCoro::Task<CloudDownloadDelegate::Outcome> CloudDownloadDelegate::run(QNetworkRequest request, NetworkSessionConfiguration configuration,
                                                                       CancellableTask* cancel)
{
    if (cancel && cancel->isCancelled()) throw CancellationError();
    // Created here and nowhere else: a folder already at this name is never reused.
    if (::mkdir(QFile::encodeName(directory_).constData(), 0700) != 0) {
        throw PlatformError::fromErrno(errno, QStringLiteral("create %1").arg(directory_));
    }
    const QString file = Files::join(directory_, QStringLiteral("capture"));
    FileDescriptor fd(::open(QFile::encodeName(file).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd.get() < 0) throw PlatformError::fromErrno(errno, QStringLiteral("create %1").arg(file));

    // Deleted on a later turn of the event loop: this coroutine may end inside one of the reply's signals,
    // and the session would take the reply with it.
    const QScopedPointer<NetworkSession, QScopedPointerDeleteLater> session(new NetworkSession(std::move(configuration)));
    NetworkSession::Reply reply = session->send(request, "GET");
    QNetworkReply* running = reply.get();
    std::int64_t written = 0;
    std::optional<PlatformError> writeFailure;
    connect(running, &QNetworkReply::readyRead, running, [&] {
        const QByteArray chunk = running->readAll();
        written += chunk.size();
        // Counted before writing, so the chunk that crosses the cap never reaches the disk.
        if (written > cap()) {
            exceeded_ = true;
            running->abort();
            return;
        }
        try {
            writeAll(fd.get(), chunk, file);
        } catch (const PlatformError& error) {
            // Kept for the coroutine to throw after the wait, because an exception must not leave
            // a slot called by Qt.
            writeFailure = error;
            running->abort();
            return;
        }
        // With 1,000 bytes expected, 500 written reports 0.5 and 990 reports 0.98. The inner
        // maximum prevents a division by zero.
        if (progress_) progress_(std::min(double(written) / double(std::max<std::int64_t>(expectedBytes_, 1)), highestProgressBeforePlacing));
    });
    if (cancel) connect(cancel, &CancellableTask::cancelRequested, running, &QNetworkReply::abort);

    co_await running;

    // An aborted reply ends with an error of its own, so the known reasons for aborting are tested
    // before the transport failure. Otherwise a cancelled or oversized download would be reported
    // as a network error.
    if (exceeded_) throw CloudError::invalidResponse();
    if (cancel && cancel->isCancelled()) throw CancellationError();
    if (writeFailure) throw *writeFailure;
    if (NetworkSession::failedInTransport(*running)) throw NetworkSession::failure(*running);
    const QVariant status = running->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) throw CloudError::invalidResponse();
    // Releasing first keeps the descriptor's owner from closing it again. The result matters
    // because a file system may report a failed write only on close.
    if (::close(fd.release()) != 0) throw PlatformError::fromErrno(errno, QStringLiteral("write %1").arg(file));

    Outcome outcome;
    outcome.file = file;
    outcome.status = status.toInt();
    outcome.url = running->url();
    // Drops parameters: "image/png; charset=x" becomes "image/png".
    outcome.mimeType = QString::fromLatin1(running->rawHeader("Content-Type")).section(QLatin1Char(';'), 0, 0).trimmed();
    const QVariant length = running->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid()) outcome.contentLength = length.toLongLong();
    co_return outcome;
}

void CloudDownloadDelegate::cleanup()
{
    try {
        // The folder may not exist, for instance when run was never called or was cancelled at its
        // start.
        if (Files::kind(directory_) == Files::Kind::Directory) Files::removeRecursively(directory_);
    } catch (const std::exception&) {
        // Removal is best effort: the folder is private and in the temporary directory.
    }
}

} // namespace vesk
