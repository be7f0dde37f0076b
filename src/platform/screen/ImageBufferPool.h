#pragma once

#include <QImage>
#include <QSize>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace vesk {

// Memory for pictures of one size, used again once a picture lets it go. A large block is mapped afresh on
// each allocation (see ProcessMemory), so a new 8 MB picture for every grab costs the grabbing thread a page
// fault for every page of it; pictures from the pool reuse pages already in place, and its buffers ask for
// huge pages, a fault for 2 MB instead of 4 KB (faults are dear on a virtual machine: 25 µs each measured).
// The pool keeps at most `kept` free buffers, and what it keeps goes back to the system with it: a picture
// that outlives the pool frees its own memory.
class ImageBufferPool : public std::enable_shared_from_this<ImageBufferPool> {
public:
    static std::shared_ptr<ImageBufferPool> create(size_t kept);
    ImageBufferPool(const ImageBufferPool&) = delete;
    ImageBufferPool& operator=(const ImageBufferPool&) = delete;
    ~ImageBufferPool();

    // A picture of `size` in `format` (32 bits a pixel) with undefined pixels, whose memory comes back
    // here when its last copy goes. Safe on any thread.
    QImage image(QSize size, QImage::Format format);

    // Keeps `count` free buffers for pictures of `size` in place ahead of time (at most `kept`), every page of
    // them touched, so that the pictures taken next cost no page faults either. Called from another thread
    // than the one taking pictures, it keeps the pool ahead of that one without holding it up; a size other
    // than that of the latest picture taken is left alone.
    void prepare(QSize size, size_t count);
    // prepare() on the pool's own thread, returning at once: for a thread that must not wait on memory for
    // later pictures (a recording's drawing thread, with grabs queued behind it).
    void prepareAhead(QSize size, size_t count);
    // Keeps at most `count` free buffers from now on, never more than the pool was made with, and lets those
    // beyond it go back to the system: a stream that grabs little for a while holds little meanwhile.
    void keepAtMost(size_t count);

private:
    struct Lease;
    struct Free {
        void operator()(uchar* memory) const;
    };
    using Buffer = std::unique_ptr<uchar[], Free>;
    static Buffer allocate(size_t bytes);
    explicit ImageBufferPool(size_t kept);
    // Under the lock: the free buffers are for pictures of `bytes`.
    void resize(size_t bytes);
    static void giveBack(void* lease);
    // The pool's own thread: prepares what prepareAhead() asked for, until the pool goes.
    void fill();

    // The most free buffers kept: `capacity_` as made, `kept_` now.
    const size_t capacity_;
    size_t kept_;
    std::mutex lock_;
    size_t bytes_ = 0;  // the size of the free buffers
    std::vector<Buffer> free_;
    std::thread filler_;  // started by the first prepareAhead()
    std::condition_variable asked_;
    QSize askedSize_;
    size_t askedCount_ = 0;
    std::atomic<bool> ending_ = false;
};

} // namespace vesk
