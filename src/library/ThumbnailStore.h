#pragma once

#include "library/CostLimitedCache.h"

#include <QImage>
#include <QString>
#include <QThreadPool>

#include <qcoro/qcorotask.h>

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

    // The thumbnail of the file, or nothing when it cannot be read as a picture (nothing is cached then,
    // so a later request reads the file again).
    QCoro::Task<std::optional<QImage>> image(QString path, int revision);

private:
    std::optional<QImage> lookUp(const QString& path, int revision);

    QThreadPool worker_;
    CostLimitedCache<QString, QImage> cache_; // touched only on the worker
};

} // namespace vesk
