#include "windows/RecordingPreview.h"

#include "library/CancellationError.h"
#include "library/CostLimitedCache.h"
#include "library/InBackground.h"
#include "platform/media/FrameSource.h"

#include <QCoreApplication>
#include <QFile>
#include <QThreadPool>

#include <mutex>

#include <sys/stat.h>

namespace vesk {

namespace {

QThreadPool& decoders()
{
    static QThreadPool pool;
    static const bool limited = [] {
        pool.setMaxThreadCount(2);
        // Decodes still waiting when the application ends are dropped; none runs into the exit.
        qAddPostRoutine([] {
            pool.clear();
            pool.waitForDone();
        });
        return true;
    }();
    Q_UNUSED(limited);
    return pool;
}

// First frames already decoded, by file and its state on the disk: a grid rebuilt as a take goes in shows every
// other recording's card again, and decoding them all anew held a busy machine for seconds.
std::mutex decodedLock;
CostLimitedCache<QString, QImage>& decoded()
{
    static CostLimitedCache<QString, QImage> cache(32 * 1024 * 1024, 200);
    return cache;
}

// The file's identity and state, so a file written again is decoded again; none when it is not there.
std::optional<QString> fileKey(const QString& path)
{
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0) return std::nullopt;
    return QStringLiteral("%1\n%2:%3:%4.%5")
        .arg(path)
        .arg(status.st_ino)
        .arg(status.st_size)
        .arg(status.st_mtim.tv_sec)
        .arg(status.st_mtim.tv_nsec);
}

std::optional<QImage> decodeFirstFrame(const QString& path, const std::shared_ptr<const std::atomic<bool>>& cancel)
{
    const auto checkCancelled = [&cancel] {
        if (cancel && cancel->load()) throw CancellationError();
    };
    try {
        checkCancelled();
        const std::optional<QString> key = fileKey(path);
        if (key) {
            std::lock_guard guard(decodedLock);
            if (std::optional<QImage> known = decoded().object(*key)) return known;
        }
        media::FrameSource source(media::Asset::probe(path), RecordingPreview::maximumSize);
        QImage frame = source.frame(media::Time::zero(), checkCancelled).image;
        if (key && !frame.isNull()) {
            std::lock_guard guard(decodedLock);
            decoded().insert(*key, frame, frame.sizeInBytes());
        }
        return frame;
    } catch (const std::exception&) {
        // A card shows its placeholder for a file that is not a video; there is nothing to report.
        return std::nullopt;
    }
}

} // namespace

QCoro::Task<std::optional<QImage>> RecordingPreview::firstFrame(QString path,
                                                                 std::shared_ptr<const std::atomic<bool>> cancel)
{
    QCoro::Task<std::optional<QImage>> decoding =
        inBackground([path, cancel] { return decodeFirstFrame(path, cancel); }, &decoders());
    co_return co_await std::move(decoding);
}

} // namespace vesk
