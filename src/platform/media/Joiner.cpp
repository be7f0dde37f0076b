#include "platform/media/Joiner.h"

#include "platform/PlatformError.h"
#include "platform/media/Asset.h"
#include "platform/media/Av.h"

extern "C" {
#include <libavutil/opt.h>
}

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace vesk::media {

namespace {

QString standardizedPath(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

[[noreturn]] void refuseJoin(const char* sentence)
{
    throw PlatformError(QString::fromUtf8(sentence));
}

bool sameCodecSetUp(const AVCodecParameters* a, const AVCodecParameters* b)
{
    if (a->codec_id != b->codec_id || a->format != b->format || a->width != b->width || a->height != b->height
        || a->sample_rate != b->sample_rate || a->ch_layout.nb_channels != b->ch_layout.nb_channels
        || a->extradata_size != b->extradata_size) {
        return false;
    }
    return a->extradata_size == 0 || std::equal(a->extradata, a->extradata + a->extradata_size, b->extradata);
}

struct JoinedPart {
    QString path;
    av::Input input;
    Asset asset;
    Asset::Track video;
    std::vector<Asset::Track> audio;
};

// Removes the output unless the join got to the end.
struct JoinOutputGuard {
    QString path;
    AVFormatContext* context = nullptr;
    bool kept = false;
    ~JoinOutputGuard()
    {
        if (context) {
            if (context->pb) avio_closep(&context->pb);
            avformat_free_context(context);
        }
        if (!kept) QFile::remove(path);
    }
};

} // namespace

void Joiner::join(const QStringList& parts, const QString& output, const std::function<void()>& checkCancelled)
{
    const auto cancelPoint = [&] {
        if (checkCancelled) checkCancelled();
    };
    cancelPoint();
    const QString target = standardizedPath(output);
    if (parts.isEmpty()) refuseJoin("Choose a new file for the joined recording.");
    for (const QString& part : parts) {
        if (standardizedPath(part) == target) refuseJoin("Choose a new file for the joined recording.");
    }
    if (QFileInfo::exists(output) || QFileInfo(output).isSymLink()) refuseJoin("Choose a new file for the joined recording.");

    // First pass: every part is checked and the sound track count known before anything is written.
    std::vector<JoinedPart> read;
    size_t audioTracks = 0;
    for (const QString& path : parts) {
        cancelPoint();
        JoinedPart part{path, av::openInput(path), Asset::probe(path), {}, {}};
        const auto video = part.asset.videoTrack();
        if (!video) refuseJoin("A recorded part has no video frames.");
        part.video = *video;
        if (!part.video.range.isValid() || part.video.range.duration <= Time::zero()) refuseJoin("A recorded part has invalid timing.");
        if (!read.empty()) {
            const JoinedPart& first = read.front();
            const AVCodecParameters* reference = first.input->streams[first.video.stream]->codecpar;
            if (part.video.naturalSize != first.video.naturalSize || part.video.transform != first.video.transform
                || !sameCodecSetUp(reference, part.input->streams[part.video.stream]->codecpar)) {
                refuseJoin("A recorded part changed size or orientation.");
            }
        }
        part.audio = part.asset.audioTracks();
        audioTracks = std::max(audioTracks, part.audio.size());
        read.push_back(std::move(part));
    }

    JoinOutputGuard guard{output};
    const QByteArray encoded = QFile::encodeName(output);
    const int fd = ::open(encoded.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        guard.kept = true; // not ours to remove
        if (errno == EEXIST) refuseJoin("Choose a new file for the joined recording.");
        throw PlatformError::fromErrno(errno, QStringLiteral("create the joined recording %1").arg(output));
    }
    ::close(fd);

    av::check(avformat_alloc_output_context2(&guard.context, nullptr, "mp4", nullptr),
              QStringLiteral("write the joined recording %1").arg(output));
    AVFormatContext* out = guard.context;
    const auto addStream = [&](const AVStream* from, const char* failure) {
        AVStream* stream = avformat_new_stream(out, nullptr);
        if (!stream) refuseJoin(failure);
        av::check(avcodec_parameters_copy(stream->codecpar, from->codecpar), QStringLiteral("write the joined recording"));
        stream->codecpar->codec_tag = 0;
        stream->time_base = from->time_base;
        return stream;
    };
    const JoinedPart& first = read.front();
    const AVStream* firstVideo = first.input->streams[first.video.stream];
    AVStream* videoOut = addStream(firstVideo, "Could not prepare the recorded video.");
    videoOut->avg_frame_rate = firstVideo->avg_frame_rate;
    size_t matrixSize = 0;
    if (const uint8_t* matrix = av_stream_get_side_data(firstVideo, AV_PKT_DATA_DISPLAYMATRIX, &matrixSize)) {
        uint8_t* copy = av_stream_new_side_data(videoOut, AV_PKT_DATA_DISPLAYMATRIX, matrixSize);
        if (!copy) av::fail(AVERROR(ENOMEM), QStringLiteral("write the joined recording"));
        std::copy(matrix, matrix + matrixSize, copy);
    }
    std::vector<AVStream*> audioOut;
    for (size_t j = 0; j < audioTracks; ++j) {
        for (const JoinedPart& part : read) {
            if (part.audio.size() > j) {
                audioOut.push_back(addStream(part.input->streams[part.audio[j].stream], "Could not preserve recorded audio."));
                break;
            }
        }
    }
    // Sound of one position must be copyable into one track.
    for (const JoinedPart& part : read) {
        for (size_t j = 0; j < part.audio.size(); ++j) {
            if (!sameCodecSetUp(audioOut[j]->codecpar, part.input->streams[part.audio[j].stream]->codecpar)) {
                refuseJoin("Could not preserve recorded audio.");
            }
        }
    }

    const QByteArray url = "file:" + encoded;
    out->url = av_strdup(url.constData());
    av::check(avio_open(&out->pb, url.constData(), AVIO_FLAG_WRITE), QStringLiteral("write the joined recording %1").arg(output));
    AVDictionary* options = nullptr;
    // Edit lists on a fine timescale keep late sound at its exact offset.
    av_dict_set(&options, "movie_timescale", "60000", 0);
    const int header = avformat_write_header(out, &options);
    av_dict_free(&options);
    av::check(header, QStringLiteral("write the joined recording %1").arg(output));

    Time insertion = Time::zero();
    const av::Packet packet = av::packet();
    for (JoinedPart& part : read) {
        cancelPoint();
        const TimeRange videoRange = part.video.range;
        // Where each of this part's streams goes, and which stretch of it is kept.
        struct Route {
            AVStream* to = nullptr;
            TimeRange keep;
        };
        std::vector<std::optional<Route>> routes(part.input->nb_streams);
        routes[size_t(part.video.stream)] = Route{videoOut, videoRange};
        for (size_t j = 0; j < part.audio.size(); ++j) {
            const TimeRange kept = part.audio[j].range.intersection(videoRange);
            if (!kept.isEmpty()) routes[size_t(part.audio[j].stream)] = Route{audioOut[j], kept};
        }
        for (unsigned i = 0; i < part.input->nb_streams; ++i) {
            if (!routes[i]) part.input->streams[i]->discard = AVDISCARD_ALL;
        }
        for (;;) {
            cancelPoint();
            const int result = av_read_frame(part.input.get(), packet.get());
            if (result == AVERROR_EOF) break;
            av::check(result, QStringLiteral("read the recorded part %1").arg(part.path));
            const std::optional<Route>& route = routes[size_t(packet->stream_index)];
            const AVStream* from = part.input->streams[packet->stream_index];
            const Time pts = av::toTime(packet->pts, from->time_base);
            if (!route || !pts.isNumeric() || !route->keep.contains(pts)) {
                av_packet_unref(packet.get());
                continue;
            }
            const Time shift = insertion - videoRange.start;
            const Time dts = packet->dts == AV_NOPTS_VALUE ? pts : av::toTime(packet->dts, from->time_base);
            packet->pts = av::fromTime(pts + shift, route->to->time_base);
            packet->dts = av::fromTime(dts + shift, route->to->time_base);
            // The last sound packet may reach past the video: it ends with it, so the file lasts exactly as
            // long as its pictures.
            const Time duration = min(av::toTime(packet->duration, from->time_base), route->keep.end() - pts);
            packet->duration = av::fromTime(duration, route->to->time_base);
            packet->stream_index = route->to->index;
            packet->pos = -1;
            av::check(av_interleaved_write_frame(out, packet.get()), QStringLiteral("write the joined recording %1").arg(output));
        }
        insertion += videoRange.duration;
    }
    cancelPoint();
    av::check(av_write_trailer(out), QStringLiteral("finish the joined recording %1").arg(output));
    av::check(avio_closep(&out->pb), QStringLiteral("finish the joined recording %1").arg(output));
    cancelPoint();
    guard.kept = true;
}

} // namespace vesk::media
