/*
 * Loads the picture for a preview, taking screenshots from the shared thumbnail store and decoding
 * recordings on a worker.
 */
#include "quickaccess/QuickAccessMedia.h"

#include "library/CancellationError.h"
#include "library/InBackground.h"
#include "library/ThumbnailStore.h"
#include "platform/media/FrameSource.h"

#include <cmath>

namespace vesk {

QCoro::Task<QuickAccessMedia::Preview> QuickAccessMedia::load(CaptureItem item, QString path, Cancel cancel)
{
    if (item.isVideo) {
        QCoro::Task<Preview> loading = inBackground([path, cancel] { return loadRecording(path, cancel); });
        Preview recording = co_await std::move(loading);
        co_return recording;
    }
    QCoro::Task<std::optional<QImage>> thumbnail = ThumbnailStore::shared().image(path, item.imageRevision.value_or(0), cancel);
    std::optional<QImage> picture = co_await std::move(thumbnail);
    co_return Preview{std::move(picture), std::nullopt};
}

QuickAccessMedia::Preview QuickAccessMedia::loadRecording(const QString& path, const Cancel& cancel)
{
    const auto cancelled = [&cancel] { return cancel && cancel->load(); };
    // Declared outside the try block, so a recording whose frame cannot be decoded still gives its
    // duration.
    std::optional<media::Asset> asset;
    Preview preview;
    try {
        asset = media::Asset::probe(path);
        media::FrameSource frames(*asset, QSize(maximumSide, maximumSide));
        const auto checkCancelled = [&] {
            // Throwing is how a cancel leaves the decoding; the handler below takes it together
            // with real failures.
            if (cancelled()) throw CancellationError();
        };
        QImage first = frames.frame(media::Time::zero(), checkCancelled).image;
        if (!first.isNull()) preview.picture = std::move(first);
    } catch (const std::exception&) {
        // No first frame: the tile says the preview is unavailable.
    }
    // The handler does not tell a cancel from a failure, so the flag is read again. This also
    // drops a picture finished just before the cancel.
    if (cancelled()) return {};
    if (asset && asset->duration().isNumeric()) {
        const double seconds = asset->duration().seconds();
        // NaN fails the first comparison and infinity the second test.
        if (seconds > 0 && std::isfinite(seconds)) preview.duration = seconds;
    }
    return preview;
}

} // namespace vesk
