#include "platform/screen/ImageBufferPool.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include <sys/mman.h>

namespace vesk {

namespace {

// A picture of 32 bits a pixel, rows unpadded.
size_t bytesOf(QSize size)
{
    return size_t(size.width()) * 4 * size_t(size.height());
}

constexpr size_t hugePage = 2 * 1024 * 1024;

} // namespace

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
    : capacity_(kept)
    , kept_(kept)
{
}

ImageBufferPool::~ImageBufferPool()
{
    {
        std::lock_guard guard(lock_);
        ending_ = true;
    }
    asked_.notify_one();
    // At most a huge page of the picture being prepared is waited for.
    if (filler_.joinable()) filler_.join();
}

QImage ImageBufferPool::image(QSize size, QImage::Format format)
{
    if (size.isEmpty()) return QImage();
    const qsizetype rowBytes = qsizetype(size.width()) * 4;
    const size_t bytes = bytesOf(size);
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
    const size_t bytes = bytesOf(size);
    for (;;) {
        {
            std::lock_guard guard(lock_);
            if (bytes_ == 0) resize(bytes);
            if (ending_ || bytes != bytes_ || free_.size() >= std::min(count, kept_)) return;
        }
        // Made outside the lock: pictures are taken meanwhile.
        Buffer buffer = allocate(bytes);
        // A huge page at a time: a pool going away waits for no more than one (a whole 8K picture takes a
        // second or more the first time on a busy machine).
        for (size_t done = 0; done < bytes; done += hugePage) {
            if (ending_) return;
            std::memset(buffer.get() + done, 0, std::min(hugePage, bytes - done));
        }
        std::lock_guard guard(lock_);
        if (bytes != bytes_ || free_.size() >= kept_) return;
        free_.push_back(std::move(buffer));
    }
}

void ImageBufferPool::prepareAhead(QSize size, size_t count)
{
    if (size.isEmpty() || count == 0) return;
    const size_t bytes = bytesOf(size);
    {
        std::lock_guard guard(lock_);
        // Mostly so once a recording runs: its thread is not woken for every frame.
        if (bytes == bytes_ && free_.size() >= std::min(count, kept_)) return;
        askedSize_ = size;
        askedCount_ = count;
        if (!filler_.joinable()) filler_ = std::thread([this] { fill(); });
    }
    asked_.notify_one();
}

void ImageBufferPool::keepAtMost(size_t count)
{
    std::vector<Buffer> released;
    {
        std::lock_guard guard(lock_);
        kept_ = std::min(count, capacity_);
        while (free_.size() > kept_) {
            released.push_back(std::move(free_.back()));
            free_.pop_back();
        }
    }
    // Freed outside the lock: pictures are taken meanwhile.
}

void ImageBufferPool::fill()
{
    std::unique_lock guard(lock_);
    for (;;) {
        asked_.wait(guard, [this] { return ending_ || askedCount_ > 0; });
        if (ending_) return;
        const QSize size = askedSize_;
        const size_t count = std::exchange(askedCount_, 0);
        guard.unlock();
        try {
            prepare(size, count);
        } catch (const std::bad_alloc&) {
            // The pictures taken next make their own memory, or say that there is none.
        }
        guard.lock();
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
