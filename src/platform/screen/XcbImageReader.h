#pragma once

#include "platform/screen/XcbServerClock.h"

#include <QImage>
#include <QRect>
#include <QSize>

#include <xcb/xcb.h>

#include <memory>
#include <optional>

namespace vesk {

class ImageBufferPool;
class XcbConnection;
class XcbShmSegment;

// Reads pixels of a drawable into QImages: through a MIT-SHM segment kept between reads when the server
// offers it, else with plain GetImage. One reader per thread.
class XcbImageReader {
public:
    XcbImageReader(XcbConnection& connection, bool useShm);
    ~XcbImageReader();
    XcbImageReader(const XcbImageReader&) = delete;
    XcbImageReader& operator=(const XcbImageReader&) = delete;

    // The rectangle of the drawable as an opaque RGB32 image. Throws PlatformError.
    QImage read(xcb_drawable_t drawable, const QRect& rect);
    // The same for pixels that requests sent after `fixed` put in place (a picture the server assembles before
    // it is read): the read is of the moment the server came to `fixed`, from askTime().
    QImage read(xcb_drawable_t drawable, const QRect& rect, std::optional<XcbServerClock::Question> fixed);
    // Asks the server's clock, in line with the requests sent next.
    std::optional<XcbServerClock::Question> askTime() { return clock_.ask(); }

    // Reads part of the root window; parts outside the screen stay black.
    QImage readRoot(const QRect& rect);

    bool usesShm() const { return useShm_; }

    // When the server read the pixels of the last read, which a busy server can do well after it was asked (for
    // pixels put in place first, when it came to that); none where its clock cannot be read.
    std::optional<XcbServerClock::Clock::time_point> readAt() const { return readAt_; }

    // For a stream of reads: the pictures' memory comes from `memory` and is used again once they go, and
    // is given back when the reader goes.
    void reuseMemory(std::shared_ptr<ImageBufferPool> memory);
    // Puts the memory for the first `pictures` reads of a rectangle of `size` in place, every page
    // touched: fresh memory costs a page fault for each page on its first use. After reuseMemory(). A segment
    // made ahead for it (on another thread, while this reader was set up) is used when it is large enough.
    void prepare(QSize size, size_t pictures, std::unique_ptr<XcbShmSegment> made = nullptr);
    // The memory the pictures are taken from, for another thread to keep ahead of the reads (see
    // ImageBufferPool::prepare); none without reuseMemory().
    std::shared_ptr<ImageBufferPool> memory() const { return buffers_; }

    // The most bytes the server reads for one request: it answers others between such bands. The first read
    // into fresh memory costs the server a page fault for each page: at 4 MiB a band then kept Vesk's own
    // windows waiting 75-150 ms for each question to the server at 4K and 150-900 ms at 8K; at 1 MiB
    // 0-35 ms and 35-205 ms.
    static constexpr size_t bandBytes = 1 << 20;
    // Rows of that many bytes at most in a picture `width` pixels wide, one at least.
    static int bandRows(int width);

private:
    // A read of the moment `fixed` was handled, or with `askNow` of the moment the server comes to the pixels.
    QImage take(xcb_drawable_t drawable, const QRect& rect, std::optional<XcbServerClock::Question> fixed, bool askNow);
    QImage newImage(QSize size) const;
    static void convert(const uint8_t* data, QImage& image, int firstRow, int rows);
    void ensureSegment(size_t bytes, std::unique_ptr<XcbShmSegment> made = nullptr);
    void releaseSegment();

    XcbConnection& x_;
    XcbServerClock clock_;
    std::optional<XcbServerClock::Clock::time_point> readAt_;
    bool useShm_;
    quint32 segment_ = 0;
    std::unique_ptr<XcbShmSegment> shm_;
    std::shared_ptr<ImageBufferPool> buffers_;
};

} // namespace vesk
