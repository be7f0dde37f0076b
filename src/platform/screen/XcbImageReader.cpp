/*
 * Turns a rectangle of an X drawable into an opaque RGB32 picture. Both forms of read() lead to
 * take(), which cuts the rectangle into bands, sends a request for each and then collects the
 * replies in the same order, copying each band into its rows. The pixels come through a shared
 * memory segment kept between reads, or inside the replies once sharing is off. The reader holds
 * only a reference to the connection, which must outlive it.
 */
#include "platform/screen/XcbImageReader.h"

#include "platform/PictureMemory.h"
#include "platform/PlatformError.h"
#include "platform/screen/ImageBufferPool.h"
#include "platform/screen/XcbConnection.h"
#include "platform/screen/XcbShmSegment.h"

#include <QScopeGuard>

#include <xcb/shm.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace vesk {

namespace {

// Only 24-bit colour in 32-bit pixels, red in the high byte: the layout of QImage::Format_RGB32.
void checkFormat(XcbConnection& x)
{
    const xcb_screen_t* screen = x.screen();
    bool ok = false;
    for (auto depths = xcb_screen_allowed_depths_iterator(screen); depths.rem; xcb_depth_next(&depths)) {
        for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem; xcb_visualtype_next(&visuals)) {
            const xcb_visualtype_t* v = visuals.data;
            // Only the root window's visual counts; others on the same screen may have different
            // masks.
            if (v->visual_id == screen->root_visual) {
                ok = v->red_mask == 0xff0000 && v->green_mask == 0xff00 && v->blue_mask == 0xff;
            }
        }
    }
    int bitsPerPixel = 0;
    const xcb_setup_t* setup = xcb_get_setup(x.get());
    for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem; xcb_format_next(&formats)) {
        // Depth counts the bits that carry colour, bits_per_pixel those stored: depth 24 passes
        // when stored in 32 bits and fails when packed in 24.
        if (formats.data->depth == screen->root_depth) bitsPerPixel = formats.data->bits_per_pixel;
    }
    // Byte order matters because convert() loads four bytes as one integer and swaps nothing.
    if (!ok || bitsPerPixel != 32 || setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) {
        throw PlatformError(QStringLiteral("This X display uses %1-bit colour; Vesk can capture 24-bit colour displays only.")
                                .arg(screen->root_depth));
    }
}

} // namespace

// A still's picture is fresh memory, mapped in huge pages: page by page, mapping a whole 8K screen took
// longer than reading it.
QImage XcbImageReader::newImage(QSize size) const
{
    QImage image = buffers_ ? buffers_->image(size, QImage::Format_RGB32) : PictureMemory::allocate(size, QImage::Format_RGB32);
    if (image.isNull()) throw PlatformError(QStringLiteral("There is not enough memory for a picture of the screen."));
    return image;
}

// Copies rows into an opaque RGB32 image (X leaves the padding byte undefined), in one pass: this runs on
// the grabbing thread for every frame of a recording.
void XcbImageReader::convert(const uint8_t* data, QImage& image, int firstRow, int rows)
{
    const int width = image.width();
    // Rows lie packed with no gap: at 32 bits a pixel, a row of 1366 pixels is 5464 bytes and
    // already meets X's row padding.
    const size_t rowBytes = size_t(width) * 4;
    for (int y = 0; y < rows; ++y) {
        auto* row = reinterpret_cast<quint32*>(image.scanLine(firstRow + y));
        const uint8_t* from = data + y * rowBytes;
        for (int i = 0; i < width; ++i) {
            quint32 pixel;
            // Copied with memcpy so that the source needs no alignment. A pixel 0x00123456 is
            // stored as 0xff123456.
            std::memcpy(&pixel, from + size_t(i) * 4, 4);
            row[i] = pixel | 0xff000000u;
        }
    }
}

int XcbImageReader::bandRows(int width)
{
    // At 1920 pixels a row is 7680 bytes, so 1048576 / 7680 gives 136 rows. The width must not be
    // zero, and the floor of one row keeps the band loop in take() moving.
    return std::max(1, int(bandBytes / (size_t(width) * 4)));
}

XcbImageReader::XcbImageReader(XcbConnection& connection, bool useShm)
    : x_(connection)
    , clock_(connection)
    , useShm_(useShm && connection.hasShm())
{
    // Throws before any segment exists, so there is nothing to detach although the destructor will
    // not run.
    checkFormat(x_);
}

XcbImageReader::~XcbImageReader()
{
    releaseSegment();
}

void XcbImageReader::reuseMemory(std::shared_ptr<ImageBufferPool> memory)
{
    buffers_ = std::move(memory);
}

void XcbImageReader::prepare(QSize size, size_t pictures, std::unique_ptr<XcbShmSegment> made)
{
    if (size.isEmpty()) return;
    if (buffers_) buffers_->prepare(size, pictures);
    if (!useShm_) return;
    try {
        // The same byte count as take() works out, so a first read of this size finds the segment
        // large enough.
        ensureSegment(size_t(size.width()) * 4 * size_t(size.height()), std::move(made));
    } catch (const PlatformError&) {
        // The first read finds out and falls back to plain reads.
    }
}

void XcbImageReader::releaseSegment()
{
    if (!shm_) return;
    // The detach is only queued until the flush sends it; without that the server could hold the
    // memory until some later request.
    xcb_shm_detach(x_.get(), segment_);
    xcb_flush(x_.get());
    shm_.reset();
}

void XcbImageReader::ensureSegment(size_t bytes, std::unique_ptr<XcbShmSegment> made)
{
    // The segment only grows: a smaller read uses the larger one. The old one goes before a new
    // one is made, so the two never take up memory together.
    if (shm_ && shm_->size() >= bytes) return;
    releaseSegment();
    std::unique_ptr<XcbShmSegment> segment = made && made->size() >= bytes ? std::move(made) : std::make_unique<XcbShmSegment>(bytes);
    // The final 0 attaches the segment writable, as the server has to put pixels in it. The check
    // waits for the server's answer, so the segment is marked for removal only after the attach
    // was settled, and on a refusal too.
    segment_ = xcb_generate_id(x_.get());
    xcb_generic_error_t* error =
        xcb_request_check(x_.get(), xcb_shm_attach_checked(x_.get(), segment_, quint32(segment->id()), 0));
    segment->markForRemoval();
    if (error) {
        std::free(error);
        throw PlatformError(QStringLiteral("The X display refused the shared memory segment."));
    }
    // Set only after a successful attach, so releaseSegment() never detaches an id the server
    // refused.
    shm_ = std::move(segment);
}

QImage XcbImageReader::read(xcb_drawable_t drawable, const QRect& rect)
{
    return take(drawable, rect, std::nullopt, true);
}

QImage XcbImageReader::read(xcb_drawable_t drawable, const QRect& rect, std::optional<XcbServerClock::Question> fixed)
{
    return take(drawable, rect, fixed, false);
}

QImage XcbImageReader::take(xcb_drawable_t drawable, const QRect& rect, std::optional<XcbServerClock::Question> fixed,
                            bool askNow)
{
    // Cleared first, so that an empty or failed read does not report the time of the one before.
    readAt_.reset();
    // A question passed in is either answered or forgotten, also on the early return and when
    // something throws.
    const auto unanswered = qScopeGuard([&] {
        if (fixed) clock_.forget(*fixed);
    });
    if (rect.isEmpty()) return QImage();
    const size_t rowBytes = size_t(rect.width()) * 4;
    const size_t bytes = rowBytes * size_t(rect.height());
    // The pixels come in bands, asked for all at once: the server answers other programs between them (Vesk's
    // own windows among them, which would otherwise wait for the whole screen), and each band is converted
    // while the server reads the next.
    const int rowsPerBand = bandRows(rect.width());
    // At 1920x1080 this makes eight bands: seven of 136 rows and a last one of 128.
    QList<QRect> bands;
    for (int y = 0; y < rect.height(); y += rowsPerBand) {
        bands.append(QRect(rect.x(), rect.y() + y, rect.width(), std::min(rowsPerBand, rect.height() - y)));
    }
    // Only the sequence number is kept, so both kinds of request fit one list. The offset is the
    // band's place in the segment: at 1920 pixels wide the second band starts at 136 * 7680 =
    // 1044480.
    const auto ask = [&](const QRect& band, quint32 offset) {
        return useShm_ ? xcb_shm_get_image(x_.get(), drawable, int16_t(band.x()), int16_t(band.y()), uint16_t(band.width()),
                                           uint16_t(band.height()), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, segment_, offset)
                             .sequence
                       : xcb_get_image(x_.get(), XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, int16_t(band.x()), int16_t(band.y()),
                                       uint16_t(band.width()), uint16_t(band.height()), ~0u)
                             .sequence;
    };
    if (useShm_) {
        try {
            // Has to come before the first request, since it may replace the segment whose id the
            // requests carry. A refusal turns sharing off for all later reads by this reader.
            ensureSegment(bytes);
        } catch (const PlatformError&) {
            // A display that cannot share memory with us (a remote one) still answers GetImage.
            useShm_ = false;
        }
    }
    // Otherwise the server's clock is asked right before the pixels, and answered in the same go: when the pixels
    // were read.
    if (askNow) fixed = clock_.ask();
    std::vector<unsigned int> pending;
    // If a band fails, the replies still due are discarded; otherwise xcb would keep them for a
    // caller that never comes.
    const auto unread = qScopeGuard([&] {
        for (const unsigned int sequence : pending) {
            if (sequence) xcb_discard_reply(x_.get(), sequence);
        }
    });
    for (const QRect& band : bands) pending.push_back(ask(band, quint32(size_t(band.y() - rect.y()) * rowBytes)));
    // Emptied before the answer is awaited, so the guard above does not also forget this question.
    if (fixed) readAt_ = clock_.answer(*std::exchange(fixed, std::nullopt));
    QImage image = newImage(rect.size());
    for (size_t i = 0; i < pending.size(); ++i) {
        const int firstRow = bands[qsizetype(i)].y() - rect.y();
        const int rows = bands[qsizetype(i)].height();
        // The reply call uses up the sequence number even when it fails, so 0 takes its place and
        // the guard passes over it.
        const unsigned int sequence = std::exchange(pending[i], 0);
        xcb_generic_error_t* error = nullptr;
        if (useShm_) {
            XcbReply<xcb_shm_get_image_reply_t> reply(
                xcb_shm_get_image_reply(x_.get(), xcb_shm_get_image_cookie_t{sequence}, &error));
            x_.check(reply.get(), error, "read the screen");
            // This reply carries no pixels, it only tells that the server has written them, so the
            // segment must not be read earlier.
            convert(static_cast<const uint8_t*>(shm_->memory()) + size_t(firstRow) * rowBytes, image, firstRow, rows);
        } else {
            XcbReply<xcb_get_image_reply_t> reply(xcb_get_image_reply(x_.get(), xcb_get_image_cookie_t{sequence}, &error));
            x_.check(reply.get(), error, "read the screen");
            // Checked before convert(), which trusts the row count and would read past the end of
            // a short reply.
            if (size_t(xcb_get_image_data_length(reply.get())) < rowBytes * size_t(rows)) {
                throw PlatformError(QStringLiteral("The X display sent a short screen image."));
            }
            convert(xcb_get_image_data(reply.get()), image, firstRow, rows);
        }
    }
    pending.clear();
    return image;
}

QImage XcbImageReader::readRoot(const QRect& rect)
{
    const QRect screen(0, 0, x_.screen()->width_in_pixels, x_.screen()->height_in_pixels);
    const QRect visible = rect.intersected(screen);
    // A rectangle wholly on the screen is returned as read, without the second copy made below.
    if (visible == rect) return read(x_.root(), rect);
    QImage image(rect.size(), QImage::Format_RGB32);
    image.fill(Qt::black);
    if (!visible.isEmpty()) {
        const QImage part = read(x_.root(), visible);
        for (int y = 0; y < part.height(); ++y) {
            // Shifts the visible part to its place: for a rectangle starting at x = -100 the part
            // starts at 0, so each row is written 400 bytes in.
            std::memcpy(image.scanLine(y + visible.y() - rect.y()) + (visible.x() - rect.x()) * 4, part.constScanLine(y),
                        size_t(part.width()) * 4);
        }
    }
    return image;
}

} // namespace vesk
