#include "platform/media/Av.h"

#include "platform/PlatformError.h"

extern "C" {
#include <libavutil/error.h>
#include <libavutil/opt.h>
}

#include <QFile>

namespace vesk::media::av {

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
    if (reason.endsWith(QLatin1Char('.'))) reason.chop(1);
    throw PlatformError(QStringLiteral("Could not %1: %2.").arg(operation, reason),
                        std::error_code(result == AVERROR_EOF ? EIO : AVUNERROR(result), std::generic_category()));
}

int check(int result, const QString& operation)
{
    if (result < 0) fail(result, operation);
    return result;
}

namespace {

// Recordings hold H.264 pictures and AAC sound; no other decoder ever sees a file's bytes.
constexpr const char* decoders = "h264,aac";

} // namespace

Input openInput(const QString& path)
{
    av_log_set_level(AV_LOG_QUIET);
    AVFormatContext* context = nullptr;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    av_dict_set(&options, "format_whitelist", "mov,mp4,m4a,3gp,3g2,mj2", 0);
    av_dict_set(&options, "enable_drefs", "0", 0);
    av_dict_set(&options, "codec_whitelist", decoders, 0);
    const QByteArray url = "file:" + QFile::encodeName(path);
    const int opened = avformat_open_input(&context, url.constData(), nullptr, &options);
    av_dict_free(&options);
    check(opened, QStringLiteral("open the video %1").arg(path));
    Input input(context);
    check(avformat_find_stream_info(context, nullptr), QStringLiteral("read the video %1").arg(path));
    return input;
}

Codec openDecoder(const AVStream* stream, int threads)
{
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) fail(AVERROR_DECODER_NOT_FOUND, QStringLiteral("decode this video"));
    Codec context(avcodec_alloc_context3(codec));
    if (!context) fail(AVERROR(ENOMEM), QStringLiteral("decode this video"));
    check(avcodec_parameters_to_context(context.get(), stream->codecpar), QStringLiteral("decode this video"));
    context->pkt_timebase = stream->time_base;
    context->thread_count = threads;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "codec_whitelist", decoders, 0);
    const int opened = avcodec_open2(context.get(), codec, &options);
    av_dict_free(&options);
    check(opened, QStringLiteral("decode this video"));
    return context;
}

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
    default: return frame->height > 576 ? SWS_CS_ITU709 : SWS_CS_ITU601;
    }
}

} // namespace vesk::media::av
