#include "windows/RecordingPreview.h"

#include "library/CancellationError.h"
#include "library/InBackground.h"
#include "platform/media/FrameSource.h"

#include <QCoreApplication>
#include <QThreadPool>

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

std::optional<QImage> decodeFirstFrame(const QString& path, const std::shared_ptr<const std::atomic<bool>>& cancel)
{
    const auto checkCancelled = [&cancel] {
        if (cancel && cancel->load()) throw CancellationError();
    };
    try {
        checkCancelled();
        media::FrameSource source(media::Asset::probe(path), RecordingPreview::maximumSize);
        return source.frame(media::Time::zero(), checkCancelled).image;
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
