#include "platform/media/VideoCanvas.h"

#include "platform/media/Av.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/mem.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vesk::media {

namespace {

constexpr int planeAlignment = 64;
constexpr int fullShare = 255;

// Planes of some size and format in a buffer kept by the thread and grown as needed: pictures on their way
// are made on several threads at once, each from its own buffers.
struct Planes {
    uint8_t* data[4] = {};
    int linesize[4] = {};
    uint8_t* buffer = nullptr;
    size_t capacity = 0;

    Planes() = default;
    Planes(const Planes&) = delete;
    Planes& operator=(const Planes&) = delete;
    ~Planes() { av_free(buffer); }

    void shape(AVPixelFormat format, int width, int height, const QString& video)
    {
        // swscale's vector code reads and writes a little past a row's end: a spare row and some bytes.
        const int bytes = av::check(av_image_get_buffer_size(format, width, height + 2, planeAlignment),
                                    QStringLiteral("convert a picture of the video %1").arg(video));
        const size_t needed = size_t(bytes) + planeAlignment;
        if (needed > capacity) {
            av_free(buffer);
            buffer = static_cast<uint8_t*>(av_malloc(needed));
            capacity = buffer ? needed : 0;
            if (!buffer) av::fail(AVERROR(ENOMEM), QStringLiteral("convert a picture of the video %1").arg(video));
        }
        av::check(av_image_fill_arrays(data, linesize, buffer, format, width, height, planeAlignment),
                  QStringLiteral("convert a picture of the video %1").arg(video));
    }
};

// Where each pixel of a stretch of the canvas, from `first` on, takes its value in a scaled picture that
// starts `start` pixels before it, within the picture's `size`.
void sources(int first, int count, int start, int size, std::vector<int>& at)
{
    at.resize(size_t(count));
    for (int i = 0; i < count; ++i) at[size_t(i)] = std::clamp(first + i - start, 0, size - 1);
}

// A filter that moves a picture by a fraction of a pixel (within one pixel either way), as swscale applies
// it to the source before scaling; none for a shift too small to tell.
SwsVector* shiftVector(double shift)
{
    if (std::fabs(shift) < 1.0 / 256) return nullptr;
    SwsVector* vector = sws_allocVec(3);
    if (!vector) return nullptr;
    const double part = std::clamp(std::fabs(shift), 0.0, 1.0);
    vector->coeff[0] = shift < 0 ? part : 0;
    vector->coeff[1] = 1 - part;
    vector->coeff[2] = shift > 0 ? part : 0;
    return vector;
}

// This thread's scaler from 4:2:0 to 4:4:4 (the colour at every pixel, so that it lands exactly where the
// brightness does) for these sizes and this fraction of a source pixel to move by; a new one only when they
// change (the shift is kept to 1/256 of a pixel).
SwsContext* shiftedScaler(QSize from, QSize to, double shiftX, double shiftY, const QString& video)
{
    struct Cached {
        av::Scaler scaler;
        QSize from;
        QSize to;
        int shiftX = 0;
        int shiftY = 0;
    };
    thread_local Cached cached;
    const int x = int(std::lround(shiftX * 256));
    const int y = int(std::lround(shiftY * 256));
    if (cached.scaler && cached.from == from && cached.to == to && cached.shiftX == x && cached.shiftY == y) {
        return cached.scaler.get();
    }
    // The source's colour has half its pixels each way: half the shift.
    SwsFilter filter{shiftVector(x / 256.0), shiftVector(y / 256.0), shiftVector(x / 512.0), shiftVector(y / 512.0)};
    cached.scaler.reset(sws_getContext(from.width(), from.height(), AV_PIX_FMT_YUV420P, to.width(), to.height(),
                                       AV_PIX_FMT_YUV444P, SWS_BILINEAR, &filter, nullptr, nullptr));
    for (SwsVector* vector : {filter.lumH, filter.lumV, filter.chrH, filter.chrV}) sws_freeVec(vector);
    if (!cached.scaler) av::fail(AVERROR(EINVAL), QStringLiteral("convert a picture of the video %1").arg(video));
    cached.from = from;
    cached.to = to;
    cached.shiftX = x;
    cached.shiftY = y;
    return cached.scaler.get();
}

// One plane of the canvas copied around `hole`, which the picture is about to cover.
void copyAround(uint8_t* to, int toStride, const uint8_t* from, int fromStride, QSize size, const QRect& hole)
{
    for (int y = 0; y < size.height(); ++y) {
        uint8_t* row = to + ptrdiff_t(y) * toStride;
        const uint8_t* canvas = from + ptrdiff_t(y) * fromStride;
        if (y < hole.top() || y > hole.bottom()) {
            std::memcpy(row, canvas, size_t(size.width()));
            continue;
        }
        std::memcpy(row, canvas, size_t(hole.left()));
        std::memcpy(row + hole.right() + 1, canvas + hole.right() + 1, size_t(size.width() - hole.right() - 1));
    }
}

} // namespace

VideoCanvas::VideoCanvas(const VideoWriter& writer, const QImage& background, const QRectF& content, const QImage& shows)
    : writer_(writer)
    , content_(content)
{
    const QSize size = writer.encodedSize();
    const QRect frame(QPoint(0, 0), size);
    if (background.isNull()) {
        pixels_ = frame;
        return;
    }
    background_ = writer.convert(background);
    const auto shown = [&](int x, int y) {
        if (!pixels_.contains(x, y)) return 0;
        return shows.isNull() ? fullShare : int(shows.constScanLine(y)[x]);
    };
    if (shows.isNull()) {
        const auto firstCentreInside = [](double edge) { return int(std::ceil(edge - 0.5)); };
        pixels_ = QRect(QPoint(firstCentreInside(content.left()), firstCentreInside(content.top())),
                        QPoint(firstCentreInside(content.right()) - 1, firstCentreInside(content.bottom()) - 1))
                  & frame;
    } else {
        int left = size.width();
        int top = size.height();
        int right = -1;
        int bottom = -1;
        for (int y = 0; y < std::min(size.height(), shows.height()); ++y) {
            const uchar* row = shows.constScanLine(y);
            for (int x = 0; x < std::min(size.width(), shows.width()); ++x) {
                if (!row[x]) continue;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
        pixels_ = right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
    }
    for (int y = pixels_.top(); y <= pixels_.bottom(); ++y) {
        for (int x = pixels_.left(); x <= pixels_.right(); ++x) {
            if (shown(x, y) < fullShare) lumaShares_.push_back({x, y, shown(x, y)});
        }
    }
    for (int y = pixels_.top() & ~1; y <= pixels_.bottom(); y += 2) {
        for (int x = pixels_.left() & ~1; x <= pixels_.right(); x += 2) {
            const int sum = shown(x, y) + shown(x + 1, y) + shown(x, y + 1) + shown(x + 1, y + 1);
            if (sum < 4 * fullShare) colourShares_.push_back({x / 2, y / 2, sum});
        }
    }
}

bool VideoCanvas::takes(const AVFrame* frame)
{
    return frame && frame->format == AV_PIX_FMT_YUV420P && frame->color_range != AVCOL_RANGE_JPEG
           && av::colorspaceOf(frame) == SWS_CS_ITU709;
}

VideoWriter::Picture VideoCanvas::compose(const AVFrame* source, const QRectF& window, const QRect& area,
                                          const std::function<void(QPainter& painter)>& draw) const
{
    if (!takes(source) || writer_.encodedSize().isEmpty()) return {};
    const QString& video = writer_.target();
    VideoWriter::Picture picture = writer_.blankPicture();
    AVFrame* out = picture.frame_.get();
    // The 2 × 2 blocks the picture reaches, wholly or partly.
    const QRect blocks = pixels_.isEmpty() ? QRect()
                                           : QRect(QPoint(pixels_.left() / 2, pixels_.top() / 2),
                                                   QPoint(pixels_.right() / 2, pixels_.bottom() / 2));
    if (!background_.isNull()) {
        const AVFrame* canvas = background_.frame_.get();
        const QSize size(out->width, out->height);
        copyAround(out->data[0], out->linesize[0], canvas->data[0], canvas->linesize[0], size, pixels_);
        for (int plane = 1; plane < 3; ++plane) {
            copyAround(out->data[plane], out->linesize[plane], canvas->data[plane], canvas->linesize[plane],
                       QSize((size.width() + 1) / 2, (size.height() + 1) / 2), blocks);
        }
    }
    if (pixels_.isEmpty()) return picture;

    // The source with the drawing on it, in a copy: the decoded picture may be shown again.
    const int width = source->width;
    const int height = source->height;
    const uint8_t* const* from = source->data;
    const int* fromStrides = source->linesize;
    if (!area.isEmpty() && draw) {
        thread_local Planes copy;
        copy.shape(AV_PIX_FMT_YUV420P, width, height, video);
        av_image_copy(copy.data, copy.linesize, const_cast<const uint8_t**>(source->data), source->linesize,
                      AV_PIX_FMT_YUV420P, width, height);
        const av::Frame drawn = av::frame();
        drawn->format = AV_PIX_FMT_YUV420P;
        drawn->width = width;
        drawn->height = height;
        std::copy(std::begin(copy.data), std::end(copy.data), drawn->data);
        std::copy(std::begin(copy.linesize), std::end(copy.linesize), drawn->linesize);
        av::drawOver(drawn.get(), area, draw, video);
        from = copy.data;
        fromStrides = copy.linesize;
    }

    // The window with a margin for the filter, on whole 2 × 2 blocks, scaled so that the window's part of it
    // lands on the content; the part's offset is rounded to whole pixels of the canvas.
    const QRectF shownPart = window.isEmpty() ? QRectF(0, 0, width, height) : window;
    const double scaleX = content_.width() / shownPart.width();
    const double scaleY = content_.height() / shownPart.height();
    const int left = std::clamp(int(std::floor(shownPart.left())) - 2, 0, width - 1) & ~1;
    const int top = std::clamp(int(std::floor(shownPart.top())) - 2, 0, height - 1) & ~1;
    const int right = std::clamp(int(std::ceil(shownPart.right())) + 2, left + 1, width);
    const int bottom = std::clamp(int(std::ceil(shownPart.bottom())) + 2, top + 1, height);
    const int offsetX = std::max(0, int(std::floor((shownPart.left() - left) * scaleX + pixels_.x() - content_.x() + 0.5)));
    const int offsetY = std::max(0, int(std::floor((shownPart.top() - top) * scaleY + pixels_.y() - content_.y() + 0.5)));
    const int scaledWidth = std::max(int(std::lround((right - left) * scaleX)), offsetX + pixels_.width());
    const int scaledHeight = std::max(int(std::lround((bottom - top) * scaleY)), offsetY + pixels_.height());

    // What the whole pixels took off, as a shift of the source by a fraction of its pixels: where the middle
    // of the content should show the source, less where the scaler takes it from.
    const auto shift = [](double windowStart, double scale, int pixelsStart, int pixels, double contentStart, int cropStart,
                          int crop, int offset, int scaled) {
        const double middle = pixelsStart + pixels / 2.0 + 0.5;
        return (windowStart + (middle - contentStart) / scale) - (cropStart + (offset + pixels / 2.0 + 0.5) * crop / scaled);
    };
    const double shiftX = shift(shownPart.left(), scaleX, pixels_.x(), pixels_.width(), content_.x(), left, right - left,
                                offsetX, scaledWidth);
    const double shiftY = shift(shownPart.top(), scaleY, pixels_.y(), pixels_.height(), content_.y(), top, bottom - top,
                                offsetY, scaledHeight);
    SwsContext* scaler = shiftedScaler(QSize(right - left, bottom - top), QSize(scaledWidth, scaledHeight), shiftX, shiftY, video);
    thread_local Planes scaled;
    scaled.shape(AV_PIX_FMT_YUV444P, scaledWidth, scaledHeight, video);
    const uint8_t* crop[3] = {from[0] + ptrdiff_t(top) * fromStrides[0] + left,
                              from[1] + ptrdiff_t(top / 2) * fromStrides[1] + left / 2,
                              from[2] + ptrdiff_t(top / 2) * fromStrides[2] + left / 2};
    sws_scale(scaler, crop, fromStrides, 0, bottom - top, scaled.data, scaled.linesize);

    // Brightness row by row as it is.
    for (int y = pixels_.top(); y <= pixels_.bottom(); ++y) {
        std::memcpy(out->data[0] + ptrdiff_t(y) * out->linesize[0] + pixels_.x(),
                    scaled.data[0] + ptrdiff_t(y - pixels_.y() + offsetY) * scaled.linesize[0] + offsetX, size_t(pixels_.width()));
    }
    // Each canvas block's colour: the mean of its four pixels' in the scaled picture.
    thread_local std::vector<int> columns, rows;
    sources(2 * blocks.left(), 2 * blocks.width(), pixels_.x() - offsetX, scaledWidth, columns);
    sources(2 * blocks.top(), 2 * blocks.height(), pixels_.y() - offsetY, scaledHeight, rows);
    for (int plane = 1; plane < 3; ++plane) {
        for (int row = 0; row < blocks.height(); ++row) {
            uint8_t* to = out->data[plane] + ptrdiff_t(blocks.top() + row) * out->linesize[plane] + blocks.left();
            const uint8_t* upper = scaled.data[plane] + ptrdiff_t(rows[size_t(2 * row)]) * scaled.linesize[plane];
            const uint8_t* lower = scaled.data[plane] + ptrdiff_t(rows[size_t(2 * row + 1)]) * scaled.linesize[plane];
            for (int column = 0; column < blocks.width(); ++column) {
                const int left = columns[size_t(2 * column)];
                const int right = columns[size_t(2 * column + 1)];
                to[column] = uint8_t((upper[left] + upper[right] + lower[left] + lower[right] + 2) >> 2);
            }
        }
    }

    // Where the canvas shows through: mixed as the drawing over it mixes them, which a linear change of
    // colours keeps.
    if (!background_.isNull()) {
        const AVFrame* canvas = background_.frame_.get();
        for (const Share& share : lumaShares_) {
            uint8_t& value = out->data[0][ptrdiff_t(share.y) * out->linesize[0] + share.x];
            const int under = canvas->data[0][ptrdiff_t(share.y) * canvas->linesize[0] + share.x];
            value = uint8_t((value * share.shown + under * (fullShare - share.shown) + fullShare / 2) / fullShare);
        }
        for (int plane = 1; plane < 3; ++plane) {
            for (const Share& share : colourShares_) {
                uint8_t& value = out->data[plane][ptrdiff_t(share.y) * out->linesize[plane] + share.x];
                const int under = canvas->data[plane][ptrdiff_t(share.y) * canvas->linesize[plane] + share.x];
                value = uint8_t((value * share.shown + under * (4 * fullShare - share.shown) + 2 * fullShare) / (4 * fullShare));
            }
        }
    }
    return picture;
}

} // namespace vesk::media
