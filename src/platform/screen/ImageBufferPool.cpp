#include "platform/screen/ImageBufferPool.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include <sys/mman.h>

namespace vesk {

// One picture's memory on its way back to the pool, if the pool is still there.
struct ImageBufferPool::Lease {
    std::weak_ptr<ImageBufferPool> pool;
    Buffer buffer;
    size_t bytes;
};

void ImageBufferPool::Free::operator()(uchar* memory) const
{
    std::free(memory);
}

ImageBufferPool::Buffer ImageBufferPool::allocate(size_t bytes)
{
    constexpr size_t hugePage = 2 * 1024 * 1024;
    if (bytes < hugePage) {
        Buffer buffer(static_cast<uchar*>(std::malloc(bytes)));
        if (!buffer) throw std::bad_alloc();
        return buffer;
    }
    const size_t rounded = (bytes + hugePage - 1) / hugePage * hugePage;
    Buffer buffer(static_cast<uchar*>(std::aligned_alloc(hugePage, rounded)));
    if (!buffer) throw std::bad_alloc();
    // A preference: without transparent huge pages the buffer works as well, in small pages.
    ::madvise(buffer.get(), rounded, MADV_HUGEPAGE);
    return buffer;
}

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
        resize(bytes);
        if (!free_.empty()) {
            lease->buffer = std::move(free_.back());
            free_.pop_back();
        }
    }
    // Left uninitialised: every pixel is written by the caller.
    if (!lease->buffer) lease->buffer = allocate(bytes);
    uchar* data = lease->buffer.get();
    return QImage(data, size.width(), size.height(), rowBytes, format, &ImageBufferPool::giveBack, lease.release());
}

void ImageBufferPool::resize(size_t bytes)
{
    if (bytes == bytes_) return;
    free_.clear();
    bytes_ = bytes;
}

void ImageBufferPool::prepare(QSize size, size_t count)
{
    if (size.isEmpty()) return;
    const size_t bytes = size_t(size.width()) * 4 * size_t(size.height());
    for (;;) {
        {
            std::lock_guard guard(lock_);
            if (bytes_ == 0) resize(bytes);
            if (bytes != bytes_ || free_.size() >= std::min(count, kept_)) return;
        }
        // Made outside the lock: pictures are taken meanwhile.
        Buffer buffer = allocate(bytes);
        std::memset(buffer.get(), 0, bytes);
        std::lock_guard guard(lock_);
        if (bytes != bytes_ || free_.size() >= kept_) return;
        free_.push_back(std::move(buffer));
    }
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
