/*
 * Opens video files and decoders under fixed limits, converts between FFmpeg's ticks and Time, and
 * converts pictures between 4:2:0 frames and QImage. FFmpeg's negative results pass through
 * check() and fail() and leave as PlatformError. The decoder list and the pixel bound are applied
 * in openInput() and again in openDecoder(), since each sets up its own context. drawOver() joins
 * the two picture conversions: out of the frame, through the caller's painting, and back for
 * changed pixels only. Each conversion keeps one scaler per thread, so threads share no scaler
 * state.
 */
#include "platform/media/Av.h"

#include "platform/PlatformError.h"

extern "C" {
#include <libavutil/error.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
}

#include <QFile>
#include <QPainter>
#include <QScopeGuard>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vesk::media::av {

namespace {

// Rows of converted pictures start on 64-byte boundaries, as the vector code of swscale and x264 like.
constexpr int pictureAlignment = 64;

// `area` of a 4:2:0 frame, its corner on even coordinates, as an opaque picture.
QImage pictureOf(const AVFrame* frame, const QRect& area, const QString& video)
{
    thread_local Scaler scaler;
    // sws_getCachedContext either returns the context it is given or frees it and makes another,
    // so ownership is released first; otherwise the old context would be freed twice.
    scaler.reset(sws_getCachedContext(scaler.release(), area.width(), area.height(), AV_PIX_FMT_YUV420P, area.width(),
                                      area.height(), AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr, nullptr));
    if (!scaler) fail(AVERROR(EINVAL), QStringLiteral("convert a picture of the video %1").arg(video));
    const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
    // Limited range in (0), full range out (1). The last three values leave the picture
    // unadjusted: brightness 0, and contrast and saturation 1.0 in 16.16 fixed point.
    sws_setColorspaceDetails(scaler.get(), bt709, 0, bt709, 1, 0, 1 << 16, 1 << 16);
    QImage picture = scalerPicture(area.size());
    // Colour planes have half the resolution each way: an area at (10, 6) starts at column 10 of
    // luma row 6 and column 5 of colour row 3. With an odd corner, colour and luma would start at
    // different pixels.
    const uint8_t* planes[3] = {frame->data[0] + ptrdiff_t(area.y()) * frame->linesize[0] + area.x(),
                                frame->data[1] + ptrdiff_t(area.y() / 2) * frame->linesize[1] + area.x() / 2,
                                frame->data[2] + ptrdiff_t(area.y() / 2) * frame->linesize[2] + area.x() / 2};
    uint8_t* rows[1] = {picture.bits()};
    const int strides[1] = {int(picture.bytesPerLine())};
    sws_scale(scaler.get(), planes, frame->linesize, 0, area.height(), rows, strides);
    return picture;
}

} // namespace

Frame frame()
{
    Frame made(av_frame_alloc());
    if (!made) fail(AVERROR(ENOMEM), QStringLiteral("allocate a video frame"));
    return made;
}

Packet packet()
{
    Packet made(av_packet_alloc());
    if (!made) fail(AVERROR(ENOMEM), QStringLiteral("allocate a media packet"));
    return made;
}

void fail(int result, const QString& operation)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(result, text, sizeof text);
    QString reason = QString::fromUtf8(text);
    // The message adds its own full stop.
    if (reason.endsWith(QLatin1Char('.'))) reason.chop(1);
    // AVERROR_EOF is a tag of FFmpeg's own and not a negated errno, so it is reported as EIO in
    // the generic category.
    throw PlatformError(QStringLiteral("Could not %1: %2.").arg(operation, reason),
                        std::error_code(result == AVERROR_EOF ? EIO : AVUNERROR(result), std::generic_category()));
}

void copyDisplayMatrix(const AVStream* from, AVStream* to, const QString& operation)
{
    size_t size = 0;
    const uint8_t* matrix = av_stream_get_side_data(from, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (!matrix) return;
    uint8_t* copy = av_stream_new_side_data(to, AV_PKT_DATA_DISPLAYMATRIX, size);
    if (!copy) fail(AVERROR(ENOMEM), operation);
    // The copy belongs to the target stream, so it outlives the file it was read from.
    std::copy(matrix, matrix + size, copy);
}

int check(int result, const QString& operation)
{
    if (result < 0) fail(result, operation);
    return result;
}

namespace {

// Recordings hold H.264 pictures and AAC sound; no other decoder ever sees a file's bytes.
constexpr const char* decoders = "h264,aac";

// The pixels of the largest H.264 frame (level 6.2, 8192 × 4352): more than any display Vesk records and
// any size it exports. A larger picture is refused from its header, before a decoder allocates it.
constexpr qint64 largestVideoPixels = 8192LL * 4352;
const QByteArray largestVideoPixelsText = QByteArray::number(largestVideoPixels);

void refuseOversizedPictures(const AVFormatContext* context)
{
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVCodecParameters* codec = context->streams[i]->codecpar;
        if (codec->codec_type != AVMEDIA_TYPE_VIDEO) continue;
        // Multiplied in 64 bits, as two large int sides could overflow. Only the area counts, so
        // an upright 4352 × 8192 picture passes too.
        if (qint64(codec->width) * qint64(codec->height) > largestVideoPixels) {
            throw PlatformError(QStringLiteral("This video is too large to open: %1 × %2 pixels. Vesk opens videos of up to "
                                               "35 megapixels (8192 × 4352), the largest it records and exports.")
                                    .arg(codec->width)
                                    .arg(codec->height),
                                std::error_code(EFBIG, std::generic_category()));
        }
    }
}

// Closes a descriptor on every path out of the opening.
struct Descriptor {
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0) ::close(fd);
    }
};

} // namespace

Input openInput(const QString& path)
{
    // This level holds for the whole process, not just for this file.
    av_log_set_level(AV_LOG_QUIET);
    // Opened without blocking and checked on the descriptor: a pipe or device named as a video is refused
    // at once instead of hanging the reader (and with it the quit that waits for the reader). FFmpeg then
    // reads the very file checked, through the descriptor's name.
    Descriptor file{::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
    // errno is read here before another call can change it.
    if (file.fd < 0) throw PlatformError::fromErrno(errno, QStringLiteral("open the video %1").arg(path));
    struct stat status {};
    if (::fstat(file.fd, &status) != 0) throw PlatformError::fromErrno(errno, QStringLiteral("open the video %1").arg(path));
    if (!S_ISREG(status.st_mode)) {
        throw PlatformError(QStringLiteral("Could not open the video %1: it is not a regular file.").arg(path),
                            std::error_code(EINVAL, std::generic_category()));
    }
    AVFormatContext* context = nullptr;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    av_dict_set(&options, "format_whitelist", "mov,mp4,m4a,3gp,3g2,mj2", 0);
    av_dict_set(&options, "enable_drefs", "0", 0);
    av_dict_set(&options, "codec_whitelist", decoders, 0);
    // Opening this name gives FFmpeg a descriptor of its own, so the returned input keeps working
    // after `file` closes at the end of this function. The name must be resolved while `file` is
    // still open.
    const QByteArray url = "file:/proc/self/fd/" + QByteArray::number(file.fd);
    const int opened = avformat_open_input(&context, url.constData(), nullptr, &options);
    // FFmpeg leaves the options it did not use in the dictionary, so it is freed on success and
    // failure alike, before check() can throw.
    av_dict_free(&options);
    check(opened, QStringLiteral("open the video %1").arg(path));
    // Wrapped only after the check: a failed avformat_open_input has already freed the context.
    Input input(context);
    refuseOversizedPictures(context);
    // The stream facts may decode a first picture: its decoder gets the same bound.
    std::vector<AVDictionary*> streamOptions(context->nb_streams, nullptr);
    // avformat_find_stream_info takes an array with one dictionary per stream, in stream order.
    for (AVDictionary*& stream : streamOptions) av_dict_set(&stream, "max_pixels", largestVideoPixelsText.constData(), 0);
    const int read = avformat_find_stream_info(context, streamOptions.data());
    for (AVDictionary*& stream : streamOptions) av_dict_free(&stream);
    check(read, QStringLiteral("read the video %1").arg(path));
    // Checked again because reading the stream facts can fill in or change the sizes the header
    // gave.
    refuseOversizedPictures(context);
    return input;
}

Codec openDecoder(const AVStream* stream, int threads)
{
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) fail(AVERROR_DECODER_NOT_FOUND, QStringLiteral("decode this video"));
    Codec context(avcodec_alloc_context3(codec));
    if (!context) fail(AVERROR(ENOMEM), QStringLiteral("decode this video"));
    check(avcodec_parameters_to_context(context.get(), stream->codecpar), QStringLiteral("decode this video"));
    // Tells the decoder the unit of the packets' timestamps, which the copied parameters do not
    // carry.
    context->pkt_timebase = stream->time_base;
    context->thread_count = threads;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "codec_whitelist", decoders, 0);
    av_dict_set(&options, "max_pixels", largestVideoPixelsText.constData(), 0);
    const int opened = avcodec_open2(context.get(), codec, &options);
    av_dict_free(&options);
    check(opened, QStringLiteral("decode this video"));
    return context;
}

// Keeps the value exact by multiplying by the base's numerator and using its denominator as the
// timescale: 2 ticks of 1001/30000 become 2002/30000. A missing timestamp, an unusable base or an
// overflowing product gives an invalid time.
Time toTime(int64_t value, AVRational base)
{
    if (value == AV_NOPTS_VALUE || base.den <= 0 || base.num <= 0) return Time::invalid();
    int64_t scaled = 0;
    if (__builtin_mul_overflow(value, static_cast<int64_t>(base.num), &scaled)) return Time::invalid();
    return Time(scaled, base.den);
}

int64_t fromTime(const Time& time, AVRational base)
{
    if (!time.isNumeric()) return AV_NOPTS_VALUE;
    // A time of 1001/30000 s in a base of 1/600 is 20.02 ticks and becomes 20. PASS_MINMAX hands
    // the two extreme 64-bit values through unscaled.
    return av_rescale_q_rnd(time.value(), AVRational{1, time.timescale()}, base,
                            static_cast<AVRounding>(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
}

int colorspaceOf(const AVFrame* frame)
{
    switch (frame->colorspace) {
    case AVCOL_SPC_BT709: return SWS_CS_ITU709;
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M: return SWS_CS_ITU601;
    case AVCOL_SPC_SMPTE240M: return SWS_CS_SMPTE240M;
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL: return SWS_CS_BT2020;
    // Also reached by colour spaces not listed above. A height of 576 still counts as standard
    // definition; 577 does not.
    default: return frame->height > 576 ? SWS_CS_ITU709 : SWS_CS_ITU601;
    }
}

QImage scalerPicture(QSize size)
{
    // A width of 100 needs 400 bytes, which round up to a stride of 448.
    const int stride = (size.width() * 4 + 63) / 64 * 64;
    auto* buffer = new uint8_t[size_t(stride) * size_t(size.height() + 1)];
    // The buffer passes to the image, which calls the deleter once the last copy sharing it is
    // gone.
    return QImage(buffer, size.width(), size.height(), stride, QImage::Format_RGB32,
                  [](void* data) { delete[] static_cast<uint8_t*>(data); }, buffer);
}

// The thread's own scaler keeps ownership: callers must not free the result, nor hold it across
// another call on the same thread, which may replace it when a size or format differs.
SwsContext* encodingScaler(const QImage& source, QSize size, const QString& video)
{
    thread_local Scaler scaler;
    // RGB32 leaves its fourth byte unused, so it is read as padding; any other format is taken as
    // BGRA.
    const AVPixelFormat format = source.format() == QImage::Format_RGB32 ? AV_PIX_FMT_BGR0 : AV_PIX_FMT_BGRA;
    scaler.reset(sws_getCachedContext(scaler.release(), source.width(), source.height(), format, size.width(),
                                      size.height(), AV_PIX_FMT_YUV420P, SWS_BICUBIC | SWS_FULL_CHR_H_INP, nullptr, nullptr, nullptr));
    if (!scaler) fail(AVERROR(EINVAL), QStringLiteral("convert a picture of the video %1").arg(video));
    // Full-range RGB in, BT.709 limited range out: the same matrix the files are tagged with.
    const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
    sws_setColorspaceDetails(scaler.get(), bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);
    return scaler.get();
}

// Compares the picture before and after `draw` to find what to write back. Converting to RGB and
// back rounds values, so writing the whole part back would shift pixels nobody painted.
void drawOver(AVFrame* frame, const QRect& area, const std::function<void(QPainter& painter)>& draw, const QString& video)
{
    // The part drawn over, grown to whole 2 × 2 blocks of the subsampled colour.
    const QRect inside = area & QRect(0, 0, frame->width, frame->height);
    if (inside.isEmpty() || !draw) return;
    const int left = inside.x() & ~1;
    const int top = inside.y() & ~1;
    // An area with x 5 and width 4 grows to columns 4 to 9: left 4, width 6. In a frame 9 wide the
    // right edge stops at 9, leaving a width of 5.
    const QRect part(left, top, std::min(frame->width, (inside.x() + inside.width() + 1) & ~1) - left,
                     std::min(frame->height, (inside.y() + inside.height() + 1) & ~1) - top);
    const QImage before = pictureOf(frame, part, video);
    // Shares its pixels with `before` until the painter opens on it and detaches a copy, so
    // `before` keeps the original.
    QImage after = before;
    {
        QPainter painter(&after);
        // Shifts the origin so that `draw` can use frame coordinates: the part's corner lands on
        // the picture's (0, 0).
        painter.translate(-part.topLeft());
        draw(painter);
    }
    uint8_t* drawn[4] = {};
    int drawnStrides[4] = {};
    check(av_image_alloc(drawn, drawnStrides, part.width(), part.height() + 1, AV_PIX_FMT_YUV420P, pictureAlignment),
          QStringLiteral("convert a picture of the video %1").arg(video));
    // av_image_alloc puts all planes in one block that starts at the first, so freeing that
    // pointer releases them all.
    const auto release = qScopeGuard([&] { av_freep(&drawn[0]); });
    const uint8_t* rows[1] = {after.constBits()};
    const int strides[1] = {int(after.bytesPerLine())};
    sws_scale(encodingScaler(after, part.size(), video), rows, strides, 0, part.height(), drawn, drawnStrides);
    // Pixels the drawing left alone keep their values exactly, and so does the colour of blocks it left alone.
    for (int block = 0; block < (part.height() + 1) / 2; ++block) {
        const int y = 2 * block;
        // With an odd height the last block has a single row: for height 5, block 2 starts at row
        // 4 and has one.
        const int pair = std::min(2, part.height() - y);
        for (int x = 0; x < part.width(); x += 2) {
            bool changed = false;
            for (int row = 0; row < pair; ++row) {
                const auto* was = reinterpret_cast<const quint32*>(before.constScanLine(y + row));
                const auto* now = reinterpret_cast<const quint32*>(after.constScanLine(y + row));
                uint8_t* luma = frame->data[0] + ptrdiff_t(top + y + row) * frame->linesize[0] + left;
                const uint8_t* newLuma = drawn[0] + ptrdiff_t(y + row) * drawnStrides[0];
                for (int column = x; column < std::min(x + 2, part.width()); ++column) {
                    // A pixel painted in the colour it already had counts as untouched.
                    if (was[column] == now[column]) continue;
                    luma[column] = newLuma[column];
                    changed = true;
                }
            }
            if (!changed) continue;
            // One colour sample serves the whole block, so a single changed pixel rewrites it.
            // With top 6, left 4, block 1 and x 2 it is row 4, column 3, which covers frame rows 8
            // and 9, columns 6 and 7.
            frame->data[1][ptrdiff_t(top / 2 + block) * frame->linesize[1] + left / 2 + x / 2] = drawn[1][ptrdiff_t(block) * drawnStrides[1] + x / 2];
            frame->data[2][ptrdiff_t(top / 2 + block) * frame->linesize[2] + left / 2 + x / 2] = drawn[2][ptrdiff_t(block) * drawnStrides[2] + x / 2];
        }
    }
}

} // namespace vesk::media::av
