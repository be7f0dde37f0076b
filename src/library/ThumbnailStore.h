#pragma once

#include "library/CostLimitedCache.h"

#include <QImage>
#include <QString>
#include <QThreadPool>

#include <qcoro/qcorotask.h>

#include <atomic>
#include <memory>
#include <optional>

namespace vesk {

// The process-wide cache of small pictures of library files. Requests are served one after another on its
// own worker thread: each file is decoded once, scaled to at most 760 pixels on its longer side with its
// orientation applied, and kept under "<path>#<revision>" so a replaced picture (a new revision) is
// decoded afresh. The cache holds at most 64 MiB of pixels and 150 thumbnails, dropping the least recently
// used first.
class ThumbnailStore {
public:
    static constexpr int maxPixelSize = 760;
    static constexpr qint64 costLimit = 64 * 1024 * 1024;
    static constexpr qsizetype countLimit = 150;

    ThumbnailStore();
    ~ThumbnailStore();

    static ThumbnailStore& shared();

    // A caller's wish to drop its request: once set, a request still waiting for the worker gives nothing
    // without reading the file, so a grid scrolled past many cards does not decode them all.
    using Cancel = std::shared_ptr<const std::atomic<bool>>;

    // The thumbnail of the file, or nothing when it cannot be read as a picture (nothing is cached then,
    // so a later request reads the file again) or when the request was cancelled.
    QCoro::Task<std::optional<QImage>> image(QString path, int revision, Cancel cancel = {});

    // The thumbnail of a picture being written to the file, made from the picture in memory on the worker:
    // a request asked after this one is served without decoding the file. Any thread may ask.
    void insert(QString path, int revision, QImage picture);

private:
    std::optional<QImage> lookUp(const QString& path, int revision, const Cancel& cancel);
    static QString key(const QString& path, int revision);

    QThreadPool worker_;
    CostLimitedCache<QString, QImage> cache_; // touched only on the worker
};

} // namespace vesk
