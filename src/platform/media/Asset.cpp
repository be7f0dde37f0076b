/*
 * Describes a media file by its video and audio tracks, and lists the times of its pictures. The
 * streams are read once into plain values, so an asset keeps no open file, only the path and each
 * track's stream index. The track queries filter that list, while pictureTimes() opens the path
 * again and walks its packets, relying on the stored index still naming the same stream.
 */
#include "platform/media/Asset.h"

#include "platform/media/Av.h"

extern "C" {
#include <libavutil/dict.h>
#include <libavutil/display.h>
}

#include <algorithm>

namespace vesk::media {

namespace {

QTransform displayTransformOf(const AVStream* stream)
{
    const auto* matrix = reinterpret_cast<const int32_t*>(av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr));
    if (!matrix) return {};
    // The display matrix has the QuickTime layout [a b u; c d v; x y w] in 16.16 fixed point.
    const auto fixed = [&](int index) { return matrix[index] / 65536.0; };
    // Indices 2, 5 and 8 are the u, v, w column and are left out. A quarter turn stored as a=0,
    // b=65536, c=-65536, d=0 becomes the matrix 0, 1, -1, 0.
    return QTransform(fixed(0), fixed(1), fixed(3), fixed(4), fixed(6), fixed(7));
}

double frameRateOf(AVRational rate)
{
    // Zero stands for an unknown rate and also keeps a zero denominator out of the division:
    // 30000/1001 gives about 29.97, 0/0 gives 0.
    return rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0;
}

} // namespace

Asset Asset::probe(const QString& path)
{
    const av::Input input = av::openInput(path);
    return of(input.get(), path);
}

Asset Asset::of(const AVFormatContext* input, const QString& path)
{
    Asset asset;
    asset.path_ = path;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVStream* stream = input->streams[i];
        const AVMediaType type = stream->codecpar->codec_type;
        if (type != AVMEDIA_TYPE_VIDEO && type != AVMEDIA_TYPE_AUDIO) continue;
        // Cover art is stored as a video stream; let through, it could be taken for the video
        // track.
        if (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) continue;
        Track track;
        // The index in the container, not in tracks_, since skipped streams leave gaps between the
        // two.
        track.stream = static_cast<int>(i);
        track.kind = type == AVMEDIA_TYPE_VIDEO ? Kind::Video : Kind::Audio;
        const Time start = stream->start_time == AV_NOPTS_VALUE ? Time::zero()
                                                                : av::toTime(stream->start_time, stream->time_base);
        track.range = {start, av::toTime(stream->duration, stream->time_base)};
        if (track.kind == Kind::Video) {
            track.naturalSize = QSize(stream->codecpar->width, stream->codecpar->height);
            track.transform = displayTransformOf(stream);
            track.nominalFrameRate = frameRateOf(stream->avg_frame_rate);
            if (track.nominalFrameRate == 0) track.nominalFrameRate = frameRateOf(stream->r_frame_rate);
        } else {
            const AVDictionaryEntry* name = av_dict_get(stream->metadata, "handler_name", nullptr, 0);
            track.mix = name && QString::fromUtf8(name->value) == mixName();
        }
        // The duration is the latest end of a valid track, not the longest length: tracks ending
        // at 10 s and 10.2 s give 10.2 s.
        if (track.range.isValid() && (!asset.duration_.isNumeric() || track.range.end() > asset.duration_)) {
            asset.duration_ = track.range.end();
        }
        asset.tracks_.push_back(track);
    }
    // The container's own duration, in microseconds, counts only when no track had a valid range.
    if (!asset.duration_.isNumeric() && input->duration != AV_NOPTS_VALUE && input->duration >= 0) {
        asset.duration_ = Time(input->duration, AV_TIME_BASE);
    }
    return asset;
}

std::optional<Asset::Track> Asset::videoTrack() const
{
    for (const Track& track : tracks_) {
        if (track.kind == Kind::Video) return track;
    }
    return std::nullopt;
}

std::vector<Asset::Track> Asset::audioTracks() const
{
    std::vector<Track> audio;
    for (const Track& track : tracks_) {
        if (track.kind == Kind::Audio) audio.push_back(track);
    }
    return audio;
}

// The mix stands in for the separate tracks, so they are not heard on top of it. Without a mix
// every audio track is heard.
std::vector<Asset::Track> Asset::heardTracks() const
{
    std::vector<Track> audio = audioTracks();
    const auto mixed = std::find_if(audio.begin(), audio.end(), [](const Track& track) { return track.mix; });
    if (mixed != audio.end()) return {*mixed};
    return audio;
}

// Empty when the mix is the only audio track.
std::vector<Asset::Track> Asset::sourceTracks() const
{
    std::vector<Track> audio = audioTracks();
    std::erase_if(audio, [](const Track& track) { return track.mix; });
    return audio;
}

QString Asset::mixName()
{
    // Compared with the name stored in files, so changing or translating this text would leave the
    // mix in existing files unrecognised.
    return QStringLiteral("All recorded sound");
}

QSize Asset::uprightSize() const
{
    const auto video = videoTrack();
    if (!video) return {};
    // A quarter turn maps 1920x1080 to a rectangle 1080 wide and 1920 high, perhaps at a negative
    // origin; only its size is used.
    const QRectF turned = video->transform.mapRect(QRectF(QPointF(0, 0), QSizeF(video->naturalSize)));
    return QSize(qRound(std::abs(turned.width())), qRound(std::abs(turned.height())));
}

std::vector<Time> Asset::pictureTimes(const std::function<void()>& checkCancelled) const
{
    const std::optional<Track> video = videoTrack();
    if (!video) return {};
    const av::Input input = av::openInput(path_);
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        // Lets the demuxer drop the other streams' packets, so a long file is listed faster.
        if (int(i) != video->stream) input->streams[i]->discard = AVDISCARD_ALL;
    }
    const AVRational base = input->streams[video->stream]->time_base;
    std::vector<Time> times;
    const av::Packet packet = av::packet();
    for (;;) {
        // Called before each packet; it returns nothing, so it can stop the reading only by
        // throwing.
        if (checkCancelled) checkCancelled();
        const int result = av_read_frame(input.get(), packet.get());
        if (result == AVERROR_EOF) break;
        av::check(result, QStringLiteral("read the video %1").arg(path_));
        // Packets an edit list leaves out are read only to decode the pictures after them.
        if (packet->stream_index == video->stream && packet->pts != AV_NOPTS_VALUE && !(packet->flags & AV_PKT_FLAG_DISCARD)) {
            times.push_back(av::toTime(packet->pts, base));
        }
        // Each packet's data is released before the next read, including packets that gave no
        // time.
        av_packet_unref(packet.get());
    }
    // Pictures are stored in decoding order, which B-frames put out of time order.
    std::sort(times.begin(), times.end());
    // unique() drops only neighbouring repeats, so it depends on the sort: 0, 120, 40, 40 becomes
    // 0, 40, 120.
    times.erase(std::unique(times.begin(), times.end()), times.end());
    return times;
}

} // namespace vesk::media
