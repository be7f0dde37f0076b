/*
 * Copies packets between containers without decoding them, and checks by box headers alone whether
 * a fragmented file has anything to copy. Remuxing maps each input stream to an output stream or
 * to nothing, writes the header, passes packets through that map until reading ends or a damaged
 * packet comes, then writes the trailer, closes and commits. A failure on the way throws before
 * the commit. The fragment check reads the file itself, without the demuxer.
 */
#include "platform/media/Remuxer.h"

#include "platform/PlatformError.h"
#include "platform/media/Av.h"
#include "platform/media/OutputFile.h"

#include <QFile>
#include <QtEndian>

#include <vector>

namespace vesk::media {

namespace {

// Frees the muxer on every way out, including a throw; the I/O handle has to be closed first, as
// freeing the context leaves it open.
struct OutputContext {
    AVFormatContext* context = nullptr;
    ~OutputContext()
    {
        if (!context) return;
        if (context->pb) avio_closep(&context->pb);
        avformat_free_context(context);
    }
};

} // namespace

qint64 Remuxer::remux(const QString& input, const QString& target)
{
    const av::Input in = av::openInput(input);
    const QString writing = QStringLiteral("write the video %1").arg(target);
    OutputContext out;
    av::check(avformat_alloc_output_context2(&out.context, nullptr, "mp4", nullptr), writing);
    // Indexed by input stream; null marks a stream that is left out, such as subtitles or cover
    // art, so output indexes can differ from input ones.
    std::vector<AVStream*> routes(in->nb_streams, nullptr);
    for (unsigned i = 0; i < in->nb_streams; ++i) {
        const AVStream* from = in->streams[i];
        const AVMediaType type = from->codecpar->codec_type;
        if ((type != AVMEDIA_TYPE_VIDEO && type != AVMEDIA_TYPE_AUDIO) || (from->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
            in->streams[i]->discard = AVDISCARD_ALL;
            continue;
        }
        AVStream* to = avformat_new_stream(out.context, nullptr);
        if (!to) av::fail(AVERROR(ENOMEM), writing);
        av::check(avcodec_parameters_copy(to->codecpar, from->codecpar), writing);
        // Zero lets the MP4 muxer choose its own tag for the codec.
        to->codecpar->codec_tag = 0;
        to->time_base = from->time_base;
        to->avg_frame_rate = from->avg_frame_rate;
        av::copyDisplayMatrix(from, to, writing);
        // Sound tracks keep their names.
        av::check(av_dict_copy(&to->metadata, from->metadata, 0), writing);
        routes[i] = to;
    }
    if (out.context->nb_streams == 0)
        throw PlatformError(QStringLiteral("Could not write the video %1: %2 has no video or sound.").arg(target, input));

    OutputFile file(target, QStringLiteral("mp4"), QStringLiteral("the video"));
    const QByteArray url = file.url();
    av::check(avio_open(&out.context->pb, url.constData(), AVIO_FLAG_WRITE), writing);
    AVDictionary* muxing = nullptr;
    // Edit lists on a fine timescale keep sound that starts late at its exact offset.
    av_dict_set(&muxing, "movie_timescale", "60000", 0);
    const int header = avformat_write_header(out.context, &muxing);
    // The muxer leaves the options it did not use in the dictionary, so it is freed before the
    // check can throw.
    av_dict_free(&muxing);
    av::check(header, writing);

    qint64 pictures = 0;
    qint64 copied = 0;
    const av::Packet packet = av::packet();
    for (;;) {
        // The end of what was written, or a cut through it.
        if (av_read_frame(in.get(), packet.get()) < 0) break;
        // A packet the cut went through holds only its first bytes.
        if (packet->flags & AV_PKT_FLAG_CORRUPT) break;
        AVStream* to = routes[size_t(packet->stream_index)];
        if (!to) {
            av_packet_unref(packet.get());
            continue;
        }
        if (to->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) ++pictures;
        ++copied;
        // Writing the header may have changed the output stream's time base, so timestamps are
        // converted even though both began equal.
        const AVRational base = in->streams[packet->stream_index]->time_base;
        av_packet_rescale_ts(packet.get(), base, to->time_base);
        packet->stream_index = to->index;
        packet->pos = -1;
        // Takes over the packet's data and leaves it blank for the next read.
        av::check(av_interleaved_write_frame(out.context, packet.get()), writing);
    }
    if (copied == 0)
        throw PlatformError(QStringLiteral("Could not write the video %1: %2 holds nothing.").arg(target, input));
    av::check(av_write_trailer(out.context), QStringLiteral("finish the video %1").arg(target));
    // Closing flushes buffered bytes, so a full disk may show only here; it also nulls the handle,
    // which keeps the destructor from closing it twice.
    av::check(avio_closep(&out.context->pb), QStringLiteral("finish the video %1").arg(target));
    file.commit();
    return pictures;
}

bool Remuxer::holdsFragment(const QString& fragments)
{
    QFile file(fragments);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return false;
    const qint64 size = file.size();
    // The file's top-level boxes, one after the other: a fragment is a "moof" box followed by its "mdat".
    bool fragmentHead = false;
    // With a 24-byte "ftyp", a 100-byte "moof" and a 1000-byte "mdat", the steps are 0, 24 and
    // 124, and the file must hold 1124 bytes.
    for (qint64 at = 0; at + 8 <= size;) {
        if (!file.seek(at)) return false;
        const QByteArray head = file.read(16);
        if (head.size() < 8) return false;
        quint64 length = qFromBigEndian<quint32>(head.constData());
        const QByteArray type = head.mid(4, 4);
        // A length of 1 means the real one follows the type as 64 bits; 0 means the box runs to
        // the file's end.
        if (length == 1) {
            if (head.size() < 16) return false;
            length = qFromBigEndian<quint64>(head.constData() + 8);
        } else if (length == 0) {
            length = quint64(size - at);
        }
        // The lower bound keeps the walk moving forward; the upper one rejects a box that was cut
        // short.
        if (length < 8 || quint64(size - at) < length) return false;
        if (type == "mdat" && fragmentHead) return true;
        fragmentHead = type == "moof";
        at += qint64(length);
    }
    return false;
}

} // namespace vesk::media
