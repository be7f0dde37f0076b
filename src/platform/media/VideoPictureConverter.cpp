#include "platform/media/VideoPictureConverter.h"

#include "platform/media/Av.h"

#include <algorithm>

namespace vesk::media {

namespace {

// The picture at the encoded size: pixel formats swscale reads directly, odd sides padded by repeating
// the last column or row.
QImage encodablePicture(const QImage& image, QSize size)
{
    QImage source = image;
    if (source.format() != QImage::Format_RGB32 && source.format() != QImage::Format_ARGB32
        && source.format() != QImage::Format_ARGB32_Premultiplied) {
        source = source.convertToFormat(QImage::Format_RGB32);
    }
    if (source.size() == size) return source;
    if (source.width() + 1 < size.width() || source.height() + 1 < size.height() || source.width() > size.width()
        || source.height() > size.height()) {
        return source; // another size altogether: swscale scales it
    }
    QImage padded(size, source.format());
    const int width = source.width();
    for (int y = 0; y < size.height(); ++y) {
        const auto* from = reinterpret_cast<const quint32*>(source.constScanLine(std::min(y, source.height() - 1)));
        auto* to = reinterpret_cast<quint32*>(padded.scanLine(y));
        std::copy(from, from + width, to);
        std::fill(to + width, to + size.width(), from[width - 1]);
    }
    return padded;
}

} // namespace

struct VideoPictureConverter::State {
    av::Scaler scaler;
    QSize sourceSize;
    AVPixelFormat sourceFormat = AV_PIX_FMT_NONE;
};

void VideoPictureConverter::FrameFreer::operator()(AVFrame* frame) const
{
    av_frame_free(&frame);
}

VideoPictureConverter::VideoPictureConverter(QSize encodedSize)
    : size_(encodedSize)
    , state_(std::make_unique<State>())
{
}

VideoPictureConverter::~VideoPictureConverter() = default;

VideoPictureConverter::Picture VideoPictureConverter::convert(const QImage& image)
{
    const QImage source = encodablePicture(image, size_);
    const AVPixelFormat format = source.format() == QImage::Format_RGB32 ? AV_PIX_FMT_BGR0 : AV_PIX_FMT_BGRA;
    // Chroma from every column before it is filtered down: sharper coloured edges (text), and swscale's
    // quicker path for 32-bit RGB.
    State& s = *state_;
    const QString operation = QStringLiteral("convert a picture for the video");
    if (!s.scaler || s.sourceSize != source.size() || s.sourceFormat != format) {
        s.scaler.reset(sws_getContext(source.width(), source.height(), format, size_.width(), size_.height(), AV_PIX_FMT_YUV420P,
                                      SWS_BICUBIC | SWS_FULL_CHR_H_INP, nullptr, nullptr, nullptr));
        if (!s.scaler) av::fail(AVERROR(EINVAL), operation);
        // Full-range RGB in, BT.709 limited range out: the same matrix the file is tagged with.
        const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
        sws_setColorspaceDetails(s.scaler.get(), bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);
        s.sourceSize = source.size();
        s.sourceFormat = format;
    }

    Picture frame(av_frame_alloc());
    if (!frame) av::fail(AVERROR(ENOMEM), operation);
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = size_.width();
    frame->height = size_.height();
    av::check(av_frame_get_buffer(frame.get(), 0), operation);
    const uint8_t* planes[1] = {source.constBits()};
    const int strides[1] = {int(source.bytesPerLine())};
    sws_scale(s.scaler.get(), planes, strides, 0, source.height(), frame->data, frame->linesize);
    frame->color_range = AVCOL_RANGE_MPEG;
    frame->colorspace = AVCOL_SPC_BT709;
    return frame;
}

} // namespace vesk::media
