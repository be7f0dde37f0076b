#include "library/ThumbnailStore.h"

#include "library/InBackground.h"
#include "platform/ImageInput.h"

#include <QCoreApplication>

namespace vesk {

ThumbnailStore::ThumbnailStore()
    : cache_(costLimit, countLimit)
{
    worker_.setMaxThreadCount(1);
}

ThumbnailStore::~ThumbnailStore()
{
    worker_.waitForDone();
}

ThumbnailStore& ThumbnailStore::shared()
{
    static ThumbnailStore instance;
    // Decoding needs Qt's image plugins, which go with the application: requests still waiting when it
    // ends are dropped and the one running is finished while the application is still there, instead of
    // during the exit that tears the plugins down.
    static const bool drainedWithTheApplication = [] {
        qAddPostRoutine([] {
            instance.worker_.clear();
            instance.worker_.waitForDone();
        });
        return true;
    }();
    Q_UNUSED(drainedWithTheApplication);
    return instance;
}

QCoro::Task<std::optional<QImage>> ThumbnailStore::image(QString path, int revision, Cancel cancel)
{
    QCoro::Task<std::optional<QImage>> looking =
        inBackground([this, path, revision, cancel] { return lookUp(path, revision, cancel); }, &worker_);
    co_return co_await std::move(looking);
}

void ThumbnailStore::insert(QString path, int revision, QImage picture)
{
    worker_.start([this, path = std::move(path), revision, picture = std::move(picture)] {
        if (const std::optional<QImage> thumbnail = ImageInput::fit(picture, maxPixelSize)) {
            cache_.insert(key(path, revision), *thumbnail, thumbnail->bytesPerLine() * thumbnail->height());
        }
    });
}

QString ThumbnailStore::key(const QString& path, int revision)
{
    return path + QLatin1Char('#') + QString::number(revision);
}

std::optional<QImage> ThumbnailStore::lookUp(const QString& path, int revision, const Cancel& cancel)
{
    const QString key = ThumbnailStore::key(path, revision);
    if (std::optional<QImage> cached = cache_.object(key)) return cached;
    if (cancel && cancel->load()) return std::nullopt;
    std::optional<QImage> thumbnail = ImageInput::read(path, maxPixelSize);
    if (thumbnail) cache_.insert(key, *thumbnail, thumbnail->bytesPerLine() * thumbnail->height());
    return thumbnail;
}

} // namespace vesk
