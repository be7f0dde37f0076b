#include "platform/screen/ImageBufferPool.h"

namespace vesk {

// One picture's memory on its way back to the pool, if the pool is still there.
struct ImageBufferPool::Lease {
    std::weak_ptr<ImageBufferPool> pool;
    std::unique_ptr<uchar[]> buffer;
    size_t bytes;
};

std::shared_ptr<ImageBufferPool> ImageBufferPool::create(size_t kept)
{
    return std::shared_ptr<ImageBufferPool>(new ImageBufferPool(kept));
}

ImageBufferPool::ImageBufferPool(size_t kept)
    : kept_(kept)
{
}

QImage ImageBufferPool::image(QSize size, QImage::Format format)
{
    if (size.isEmpty()) return QImage();
    const qsizetype rowBytes = qsizetype(size.width()) * 4;
    const size_t bytes = size_t(rowBytes) * size_t(size.height());
    auto lease = std::make_unique<Lease>(Lease{weak_from_this(), nullptr, bytes});
    {
        std::lock_guard guard(lock_);
        if (bytes != bytes_) {
            free_.clear();
            bytes_ = bytes;
        }
        if (!free_.empty()) {
            lease->buffer = std::move(free_.back());
            free_.pop_back();
        }
    }
    // Left uninitialised: every pixel is written by the caller.
    if (!lease->buffer) lease->buffer.reset(new uchar[bytes]);
    uchar* data = lease->buffer.get();
    return QImage(data, size.width(), size.height(), rowBytes, format, &ImageBufferPool::giveBack, lease.release());
}

void ImageBufferPool::giveBack(void* info)
{
    std::unique_ptr<Lease> lease(static_cast<Lease*>(info));
    const std::shared_ptr<ImageBufferPool> pool = lease->pool.lock();
    if (!pool) return;
    std::lock_guard guard(pool->lock_);
    if (lease->bytes == pool->bytes_ && pool->free_.size() < pool->kept_) pool->free_.push_back(std::move(lease->buffer));
}

} // namespace vesk
