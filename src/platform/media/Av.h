#pragma once

// FFmpeg glue shared by the media module's sources; never included outside src/platform/media.

#include "platform/media/Time.h"

#include <QImage>
#include <QRect>
#include <QString>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libswscale/swscale.h>
}

#include <functional>
#include <memory>

class QPainter;

namespace vesk::media::av {

struct InputCloser {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct CodecFreer {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct FrameFreer {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketFreer {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct ScalerFreer {
    void operator()(SwsContext* context) const { sws_freeContext(context); }
};
using Input = std::unique_ptr<AVFormatContext, InputCloser>;
using Codec = std::unique_ptr<AVCodecContext, CodecFreer>;
using Frame = std::unique_ptr<AVFrame, FrameFreer>;
using Packet = std::unique_ptr<AVPacket, PacketFreer>;
using Scaler = std::unique_ptr<SwsContext, ScalerFreer>;

Frame frame();
Packet packet();

// Throws the PlatformError "Could not <operation>: <FFmpeg's text>." for a negative result; returns it otherwise.
int check(int result, const QString& operation);
[[noreturn]] void fail(int result, const QString& operation);

// Gives `to` the display matrix (the stored turn) of `from`, when it has one.
void copyDisplayMatrix(const AVStream* from, AVStream* to, const QString& operation);

// Opens a local MP4 or QuickTime file for reading: a regular file only, opened without blocking; file
// protocol only, no external data references, only the H.264 and AAC decoders, and stream facts read from
// the whole index. A video whose pictures exceed the largest H.264 frame is refused from its header.
Input openInput(const QString& path);

// A decoder for the stream (H.264 or AAC only), running on a few threads, refusing oversized pictures.
Codec openDecoder(const AVStream* stream, int threads);

Time toTime(int64_t value, AVRational base);
// Rounded to the nearest tick of the base; AV_NOPTS_VALUE for a time that is not numeric.
int64_t fromTime(const Time& time, AVRational base);

// Coefficients swscale uses for a frame's colour space: BT.709 unless the frame says otherwise, BT.601
// for untagged standard-definition pictures.
int colorspaceOf(const AVFrame* frame);

// An opaque picture (RGB32, which is BGRA in memory) for swscale to fill whole: its vector code writes a
// little past the end of a row, so rows are aligned to 64 bytes and a spare row follows the last.
QImage scalerPicture(QSize size);

// This thread's converter from an RGB32 or ARGB32 picture to 4:2:0 of `size` in BT.709 limited range (the
// encoders' format); `video` names the file for errors. Pictures are converted on several threads at once.
SwsContext* encodingScaler(const QImage& source, QSize size, const QString& video);

// Paints over `area` of a 4:2:0 frame in BT.709 limited range, in place: that part, grown to whole 2 × 2
// blocks, is converted to a picture, `draw` paints on it in the frame's coordinates, and only the pixels it
// changed, with the colour of their blocks, are converted back; every other value stays exactly as it was.
void drawOver(AVFrame* frame, const QRect& area, const std::function<void(QPainter& painter)>& draw, const QString& video);

} // namespace vesk::media::av
