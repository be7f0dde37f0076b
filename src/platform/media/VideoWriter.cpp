#include "platform/media/VideoWriter.h"

#include "platform/PlatformError.h"
#include "platform/media/Av.h"
#include "platform/media/OutputFile.h"
#include "platform/media/OutputFileSync.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
}

#include <QFile>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

namespace vesk::media {

namespace {

constexpr AVRational writerTimeBase{1, 60000};
constexpr int writerChannels = 2;
// Rows of converted pictures start on 64-byte boundaries, as the vector code of swscale and x264 like.
constexpr int pictureAlignment = 64;
// How long the fragments of a crash-safe movie are: what a crash loses is at most one of them and what is still
// being encoded. A tenth of a second: a fragment more costs its index and a sync, which a recording makes
// ten times a second at most.
constexpr int64_t fragmentMicroseconds = 100'000;
// A prompt encoder's frame threads, one a core, each holding a picture but the one encoding the latest, and pictures
// looked ahead at where the preset looks ahead at all (for its macroblock tree): at 30 a second, under a third of a
// second in all. More threads add little speed past a handful of cores, and a thread more than the cores holds a
// picture more without encoding any faster.
constexpr int promptThreads = 6;
constexpr int promptLookahead = 4;

int evenSide(int side)
{
    return side + (side & 1);
}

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

// The types of its members are nested here, not file-local: the state belongs to a class seen by other files.
struct VideoWriter::State {
    struct PoolFreer {
        void operator()(AVBufferPool* pool) const { av_buffer_pool_uninit(&pool); }
    };

    Settings settings;
    QString target;
    std::optional<OutputFile> file;
    AVFormatContext* output = nullptr;
    bool opened = false;
    // The fragmented copy of a crash-safe movie, and where it is written.
    std::optional<OutputFile> fragmentFile;
    // Puts each fragment on the disk as it is complete, beside the writing.
    std::optional<OutputFileSync> fragmentSync;
    AVFormatContext* fragments = nullptr;
    // How much of the fragmented copy is whole fragments.
    int64_t fragmentsWhole = 0;
    // Where the fragment being filled begins, in microseconds, and the tracks with a packet in the copy so far.
    int64_t fragmentBegin = AV_NOPTS_VALUE;
    std::vector<bool> fragmentTracks;
    bool finished = false;

    av::Codec video;
    AVStream* videoStream = nullptr;
    // Buffers of converted pictures, reused as the encoder lets them go.
    std::unique_ptr<AVBufferPool, PoolFreer> pictures;
    int64_t lastPts = AV_NOPTS_VALUE;
    int warming = 0; // packets of warm-up pictures still to come out of the encoder
    Time lastKeyframe = Time::invalid();
    av::Packet held = av::packet(); // the latest video packet, written once its duration is known
    bool holding = false;
    // The times of the pictures sent to an encoder without B-frames whose packets have not come out yet: a packet
    // lasts until the picture sent after it, known as soon as that one is sent, long before its own packet comes.
    std::deque<int64_t> sent;

    struct Audio {
        av::Codec codec;
        AVStream* stream = nullptr;
        // For a copied track: the stream copied, and where its last packet ends in `stream`'s time base.
        const AVStream* source = nullptr;
        int64_t copiedUntil = AV_NOPTS_VALUE;
        std::vector<float> pending; // interleaved samples from `next` on
        int64_t next = AV_NOPTS_VALUE;
        int64_t queued = 0; // sample index of the first pending sample
        // Encoded packets not yet known to end before the movie does: written as the pictures catch up.
        std::deque<av::Packet> waiting;
    };
    std::vector<Audio> audio;

    // An empty picture of the encoded size from the pool.
    av::Frame newPicture() const
    {
        av::Frame frame = av::frame();
        frame->format = AV_PIX_FMT_YUV420P;
        frame->width = video->width;
        frame->height = video->height;
        frame->buf[0] = av_buffer_pool_get(pictures.get());
        if (!frame->buf[0]) av::fail(AVERROR(ENOMEM), QStringLiteral("convert a picture of the video %1").arg(target));
        av::check(av_image_fill_arrays(frame->data, frame->linesize, frame->buf[0]->data, AV_PIX_FMT_YUV420P, video->width,
                                       video->height, pictureAlignment),
                  QStringLiteral("convert a picture of the video %1").arg(target));
        frame->color_range = AVCOL_RANGE_MPEG;
        frame->colorspace = AVCOL_SPC_BT709;
        return frame;
    }

    ~State()
    {
        if (output) {
            if (opened) avio_closep(&output->pb);
            avformat_free_context(output);
        }
        if (fragments) {
            if (fragments->pb) avio_closep(&fragments->pb);
            avformat_free_context(fragments);
        }
    }

    void write(AVPacket* packet, AVStream* stream)
    {
        packet->stream_index = stream->index;
        if (fragments) {
            const av::Packet copy = av::packet();
            av::check(av_packet_ref(copy.get(), packet), QStringLiteral("write the video %1").arg(target));
            av_packet_rescale_ts(copy.get(), stream->time_base, fragments->streams[stream->index]->time_base);
            const int64_t end = av_rescale_q(packet->dts + packet->duration, stream->time_base, AV_TIME_BASE_Q);
            if (fragmentBegin == AV_NOPTS_VALUE) fragmentBegin = av_rescale_q(packet->dts, stream->time_base, AV_TIME_BASE_Q);
            fragmentTracks[size_t(stream->index)] = true;
            av::check(av_interleaved_write_frame(fragments, copy.get()), QStringLiteral("write the video %1").arg(target));
            // A fragment is cut as soon as it holds a tenth of a second, rather than when a later packet shows that it
            // does, which on a busy machine comes a picture or more later. Not before every track has its first
            // packet: the first fragment carries the index, which must know where each track starts.
            if (end - fragmentBegin >= fragmentMicroseconds
                && std::all_of(fragmentTracks.begin(), fragmentTracks.end(), [](bool started) { return started; })) {
                av::check(av_write_frame(fragments, nullptr), QStringLiteral("write the video %1").arg(target));
                fragmentBegin = end;
            }
            // The file grows by whole fragments: each goes to the disk once complete.
            if (const int64_t written = avio_tell(fragments->pb); written > fragmentsWhole) {
                fragmentSync->request();
                fragmentsWhole = written;
            }
        }
        av::check(av_interleaved_write_frame(output, packet), QStringLiteral("write the video %1").arg(target));
    }

    // A packet in the stream's time base; written once the next one shows how long it lasts.
    void writeVideo(AVPacket* packet)
    {
        if (holding) {
            held->duration = packet->dts - held->dts;
            write(held.get(), videoStream);
        }
        av_packet_move_ref(held.get(), packet);
        holding = true;
        releaseHeld();
    }

    // Writes the held packet once the picture after it has gone to the encoder, where pictures come out in the
    // order they went in: what a crash loses is then only what the encoder holds.
    void releaseHeld()
    {
        if (!holding) return;
        const int64_t shown = av_rescale_q(held->pts, videoStream->time_base, writerTimeBase);
        while (!sent.empty() && sent.front() <= shown) sent.pop_front();
        if (sent.empty()) return;
        held->duration = av_rescale_q(sent.front(), writerTimeBase, videoStream->time_base) - held->pts;
        write(held.get(), videoStream);
        holding = false;
    }

    void drainVideo()
    {
        const av::Packet packet = av::packet();
        for (;;) {
            const int received = avcodec_receive_packet(video.get(), packet.get());
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return;
            av::check(received, QStringLiteral("encode the video %1").arg(target));
            // Warm-up pictures come before the first real one, a keyframe, so their packets come out first.
            if (warming > 0) {
                --warming;
                av_packet_unref(packet.get());
                continue;
            }
            av_packet_rescale_ts(packet.get(), video->time_base, videoStream->time_base);
            writeVideo(packet.get());
        }
    }

    void drainAudio(Audio& track)
    {
        const av::Packet packet = av::packet();
        for (;;) {
            const int received = avcodec_receive_packet(track.codec.get(), packet.get());
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) break;
            av::check(received, QStringLiteral("encode the sound of %1").arg(target));
            av_packet_rescale_ts(packet.get(), track.codec->time_base, track.stream->time_base);
            track.waiting.push_back(av::packet());
            av_packet_move_ref(track.waiting.back().get(), packet.get());
        }
        releaseAudio(track);
    }

    // Writes the waiting packets that end before the latest picture; a movie of sound only keeps none back.
    void releaseAudio(Audio& track)
    {
        const int64_t shown = lastPts == AV_NOPTS_VALUE ? AV_NOPTS_VALUE : av_rescale_q(lastPts, writerTimeBase, track.stream->time_base);
        while (!track.waiting.empty()) {
            AVPacket* first = track.waiting.front().get();
            if (videoStream && (shown == AV_NOPTS_VALUE || first->pts + first->duration > shown)) return;
            write(first, track.stream);
            track.waiting.pop_front();
        }
    }

    // Writes the rest, cut at `end` when it is given: sound ends with the movie.
    void endAudio(Audio& track, const Time& end)
    {
        const int64_t stop = av::fromTime(end, track.stream->time_base);
        for (av::Packet& packet : track.waiting) {
            if (stop != AV_NOPTS_VALUE) {
                if (packet->pts >= stop) break;
                packet->duration = std::min<int64_t>(packet->duration, stop - packet->pts);
            }
            write(packet.get(), track.stream);
        }
        track.waiting.clear();
    }

    // Encodes whole AAC frames of the pending samples; with `all`, the rest too.
    void encodeAudio(Audio& track, bool all)
    {
        const int frameSize = track.codec->frame_size;
        size_t offset = 0;
        while (track.pending.size() - offset >= size_t(frameSize * writerChannels) || (all && offset < track.pending.size())) {
            const int count = std::min<int>(frameSize, int((track.pending.size() - offset) / writerChannels));
            const av::Frame frame = av::frame();
            frame->format = track.codec->sample_fmt;
            frame->nb_samples = count;
            av::check(av_channel_layout_copy(&frame->ch_layout, &track.codec->ch_layout), QStringLiteral("encode sound"));
            av::check(av_frame_get_buffer(frame.get(), 0), QStringLiteral("encode sound"));
            auto* left = reinterpret_cast<float*>(frame->data[0]);
            auto* right = reinterpret_cast<float*>(frame->data[1]);
            for (int i = 0; i < count; ++i) {
                left[i] = track.pending[offset + size_t(i) * 2];
                right[i] = track.pending[offset + size_t(i) * 2 + 1];
            }
            frame->pts = track.queued;
            track.queued += count;
            offset += size_t(count) * writerChannels;
            av::check(avcodec_send_frame(track.codec.get(), frame.get()), QStringLiteral("encode the sound of %1").arg(target));
            drainAudio(track);
        }
        track.pending.erase(track.pending.begin(), track.pending.begin() + std::ptrdiff_t(offset));
    }
};

VideoWriter::VideoWriter(const QString& target, const Settings& settings)
    : VideoWriter(settings, target)
{
    open(target);
}

VideoWriter::VideoWriter(const Settings& settings)
    : VideoWriter(settings, QString())
{
}

VideoWriter::VideoWriter(const Settings& settings, const QString& target)
    : state_(std::make_unique<State>())
{
    State& s = *state_;
    s.settings = settings;
    s.target = target;
    const bool hasVideo = !settings.size.isEmpty() || settings.videoSource;
    if ((!hasVideo && settings.audioTracks < 1) || settings.frameRate <= 0 || settings.audioTracks < 0
        || (!settings.audioSources.empty() && int(settings.audioSources.size()) != settings.audioTracks)
        || (!settings.audioNames.empty() && int(settings.audioNames.size()) != settings.audioTracks)) {
        throw PlatformError(QStringLiteral("Could not write the video %1: its size or frame rate is invalid.").arg(target));
    }
    const char* extension = settings.container == Container::Mp4 ? "mp4" : "mov";

    av_log_set_level(AV_LOG_QUIET);
    av::check(avformat_alloc_output_context2(&s.output, nullptr, extension, nullptr),
              QStringLiteral("write the video %1").arg(target));

    if (settings.videoSource) copyVideo(s);
    else if (hasVideo) openVideo(s);
    openAudio(s);
}

void VideoWriter::open(const QString& target)
{
    State& s = *state_;
    if (s.opened) return;
    const Settings& settings = s.settings;
    s.target = target;
    const char* extension = settings.container == Container::Mp4 ? "mp4" : "mov";
    if (settings.fragmented) openFragments(s);

    s.file.emplace(target, QLatin1String(extension), QStringLiteral("the video"), false, settings.fileMode);
    const QByteArray url = s.file->url();
    // The muxer reopens the file by its URL to move the index to the front.
    s.output->url = av_strdup(url.constData());
    av::check(avio_open(&s.output->pb, url.constData(), AVIO_FLAG_WRITE), QStringLiteral("create the video %1").arg(target));
    s.opened = true;
    AVDictionary* options = nullptr;
    if (settings.container == Container::Mp4 && settings.fastStart) av_dict_set(&options, "movflags", "+faststart", 0);
    // Edit lists on a fine timescale keep sound that starts late at its exact offset.
    av_dict_set(&options, "movie_timescale", "60000", 0);
    const int header = avformat_write_header(s.output, &options);
    av_dict_free(&options);
    av::check(header, QStringLiteral("write the video %1").arg(target));
}

void VideoWriter::openVideo(State& s)
{
    const Settings& settings = s.settings;
    const QString& target = s.target;
    const AVCodec* x264 = avcodec_find_encoder_by_name("libx264");
    if (!x264) av::fail(AVERROR_ENCODER_NOT_FOUND, QStringLiteral("write the video %1").arg(target));
    s.video.reset(avcodec_alloc_context3(x264));
    AVCodecContext* video = s.video.get();
    video->width = evenSide(settings.size.width());
    video->height = evenSide(settings.size.height());
    video->pix_fmt = AV_PIX_FMT_YUV420P;
    video->time_base = writerTimeBase;
    video->framerate = av_d2q(settings.frameRate, 1000000);
    // Left unset (-1), x264 chooses B-frames and the keyframe interval as its preset says.
    if (!settings.forSharing) {
        video->max_b_frames = 0;
        video->gop_size = std::max(1, int(std::floor(2 * settings.frameRate)));
    }
    video->color_primaries = AVCOL_PRI_BT709;
    video->color_trc = AVCOL_TRC_BT709;
    video->colorspace = AVCOL_SPC_BT709;
    video->color_range = AVCOL_RANGE_MPEG;
    video->thread_count = 0;
    if (s.output->oformat->flags & AVFMT_GLOBALHEADER) video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    av_opt_set(video->priv_data, "preset", settings.preset.toUtf8().constData(), 0);
    av_opt_set(video->priv_data, "crf", QByteArray::number(settings.crf).constData(), 0);
    if (settings.prompt) {
        video->thread_count = std::clamp(QThread::idealThreadCount(), 1, promptThreads);
        av_opt_set_int(video->priv_data, "rc-lookahead", promptLookahead, 0);
        // Frames go to the lookahead thread and come back from it without a queue of their own.
        av_opt_set(video->priv_data, "x264-params", "sync-lookahead=0", 0);
    }
    av_opt_set(video->priv_data, "forced-idr", "1", 0);
    av::check(avcodec_open2(video, x264, nullptr), QStringLiteral("start encoding the video %1").arg(target));
    const int bytes = av::check(av_image_get_buffer_size(AV_PIX_FMT_YUV420P, video->width, video->height, pictureAlignment),
                                QStringLiteral("write the video %1").arg(target));
    s.pictures.reset(av_buffer_pool_init(bytes + AV_INPUT_BUFFER_PADDING_SIZE, nullptr));
    if (!s.pictures) av::fail(AVERROR(ENOMEM), QStringLiteral("write the video %1").arg(target));
    s.videoStream = avformat_new_stream(s.output, nullptr);
    if (!s.videoStream) av::fail(AVERROR(ENOMEM), QStringLiteral("write the video %1").arg(target));
    av::check(avcodec_parameters_from_context(s.videoStream->codecpar, video), QStringLiteral("write the video %1").arg(target));
    s.videoStream->time_base = writerTimeBase;
    s.videoStream->avg_frame_rate = video->framerate;
    if (settings.rotation % 360 != 0) {
        auto* matrix = reinterpret_cast<int32_t*>(av_stream_new_side_data(s.videoStream, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(int32_t)));
        if (!matrix) av::fail(AVERROR(ENOMEM), QStringLiteral("write the video %1").arg(target));
        av_display_rotation_set(matrix, settings.rotation);
    }

}

void VideoWriter::copyVideo(State& s)
{
    const AVStream* from = s.settings.videoSource;
    const QString writing = QStringLiteral("write the video %1").arg(s.target);
    s.videoStream = avformat_new_stream(s.output, nullptr);
    if (!s.videoStream) av::fail(AVERROR(ENOMEM), writing);
    av::check(avcodec_parameters_copy(s.videoStream->codecpar, from->codecpar), writing);
    s.videoStream->codecpar->codec_tag = 0;
    s.videoStream->time_base = writerTimeBase;
    s.videoStream->avg_frame_rate = from->avg_frame_rate;
    av::copyDisplayMatrix(from, s.videoStream, writing);
}

void VideoWriter::openFragments(State& s)
{
    const QString& target = s.target;
    av::check(avformat_alloc_output_context2(&s.fragments, nullptr, "mp4", nullptr), QStringLiteral("write the video %1").arg(target));
    for (unsigned i = 0; i < s.output->nb_streams; ++i) {
        const AVStream* from = s.output->streams[i];
        AVStream* to = avformat_new_stream(s.fragments, nullptr);
        if (!to) av::fail(AVERROR(ENOMEM), QStringLiteral("write the video %1").arg(target));
        av::check(avcodec_parameters_copy(to->codecpar, from->codecpar), QStringLiteral("write the video %1").arg(target));
        to->time_base = from->time_base;
        to->avg_frame_rate = from->avg_frame_rate;
        av::copyDisplayMatrix(from, to, QStringLiteral("write the video %1").arg(target));
        av::check(av_dict_copy(&to->metadata, from->metadata, 0), QStringLiteral("write the video %1").arg(target));
    }
    s.fragmentFile.emplace(target, QStringLiteral("mp4"), QStringLiteral("the video"), true);
    s.fragmentSync.emplace(*s.fragmentFile);
    s.fragmentTracks.assign(s.fragments->nb_streams, false);
    const QByteArray url = s.fragmentFile->url();
    av::check(avio_open(&s.fragments->pb, url.constData(), AVIO_FLAG_WRITE), QStringLiteral("create the video %1").arg(target));
    AVDictionary* options = nullptr;
    // The index is written once every track has its first packets, so sound that starts late keeps its offset,
    // with the first fragment: a recording cut short at once keeps its start. Then a fragment every tenth of a
    // second, each cut and put on the disk as soon as it is complete (see write()).
    av_dict_set(&options, "movflags", "+frag_keyframe+frag_custom+delay_moov+default_base_moof", 0);
    av_dict_set_int(&options, "frag_duration", fragmentMicroseconds, 0);
    av_dict_set(&options, "movie_timescale", "60000", 0);
    s.fragments->flags |= AVFMT_FLAG_FLUSH_PACKETS;
    const int header = avformat_write_header(s.fragments, &options);
    av_dict_free(&options);
    av::check(header, QStringLiteral("write the video %1").arg(target));
}

void VideoWriter::openAudio(State& s)
{
    const Settings& settings = s.settings;
    const QString& target = s.target;
    s.audio.resize(size_t(settings.audioTracks));
    for (size_t i = 0; i < s.audio.size(); ++i) {
        State::Audio& track = s.audio[i];
        track.source = settings.audioSources.empty() ? nullptr : settings.audioSources[i];
        if (track.source) {
            track.stream = avformat_new_stream(s.output, nullptr);
            if (!track.stream) av::fail(AVERROR(ENOMEM), QStringLiteral("write the sound of %1").arg(target));
            av::check(avcodec_parameters_copy(track.stream->codecpar, track.source->codecpar),
                      QStringLiteral("write the sound of %1").arg(target));
            track.stream->codecpar->codec_tag = 0;
            track.stream->time_base = track.source->time_base;
            continue;
        }
        const AVCodec* aac = avcodec_find_encoder(AV_CODEC_ID_AAC);
        if (!aac) av::fail(AVERROR_ENCODER_NOT_FOUND, QStringLiteral("write the sound of %1").arg(target));
        track.codec.reset(avcodec_alloc_context3(aac));
        AVCodecContext* codec = track.codec.get();
        codec->sample_fmt = AV_SAMPLE_FMT_FLTP;
        codec->sample_rate = settings.sampleRate;
        codec->time_base = AVRational{1, settings.sampleRate};
        codec->bit_rate = 160000;
        av_channel_layout_default(&codec->ch_layout, writerChannels);
        if (s.output->oformat->flags & AVFMT_GLOBALHEADER) codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        av::check(avcodec_open2(codec, aac, nullptr), QStringLiteral("start encoding the sound of %1").arg(target));
        track.stream = avformat_new_stream(s.output, nullptr);
        if (!track.stream) av::fail(AVERROR(ENOMEM), QStringLiteral("write the sound of %1").arg(target));
        av::check(avcodec_parameters_from_context(track.stream->codecpar, codec), QStringLiteral("write the sound of %1").arg(target));
        track.stream->time_base = codec->time_base;
    }
    for (size_t i = 0; i < settings.audioNames.size(); ++i) {
        if (!settings.audioNames[i].isEmpty())
            av_dict_set(&s.audio[i].stream->metadata, "handler_name", settings.audioNames[i].toUtf8().constData(), 0);
    }
}

VideoWriter::~VideoWriter() = default;

QSize VideoWriter::encodedSize() const
{
    if (!state_->video) return {};
    return QSize(state_->video->width, state_->video->height);
}

VideoWriter::Picture VideoWriter::convert(const QImage& image) const
{
    const State& s = *state_;
    Picture converted;
    if (!s.video || image.isNull()) return converted;
    const QSize size = encodedSize();
    const QImage source = encodablePicture(image, size);
    SwsContext* scaler = av::encodingScaler(source, size, s.target);
    av::Frame frame = s.newPicture();
    const uint8_t* planes[1] = {source.constBits()};
    const int strides[1] = {int(source.bytesPerLine())};
    sws_scale(scaler, planes, strides, 0, source.height(), frame->data, frame->linesize);
    converted.frame_ = std::shared_ptr<AVFrame>(frame.release(), av::FrameFreer());
    return converted;
}

VideoWriter::Picture VideoWriter::blankPicture() const
{
    Picture blank;
    blank.frame_ = std::shared_ptr<AVFrame>(state_->newPicture().release(), av::FrameFreer());
    return blank;
}

const QString& VideoWriter::target() const
{
    return state_->target;
}

bool VideoWriter::takesAsItIs(const AVFrame* frame) const
{
    const State& s = *state_;
    return s.video && frame && frame->format == AV_PIX_FMT_YUV420P && frame->width == s.video->width
           && frame->height == s.video->height && frame->color_range != AVCOL_RANGE_JPEG
           && av::colorspaceOf(frame) == SWS_CS_ITU709;
}

VideoWriter::Picture VideoWriter::convert(const AVFrame* frame, const QRect& area,
                                          const std::function<void(QPainter& painter)>& draw) const
{
    const State& s = *state_;
    Picture converted;
    if (!takesAsItIs(frame)) return converted;
    av::Frame copy = s.newPicture();
    av_image_copy(copy->data, copy->linesize, const_cast<const uint8_t**>(frame->data), frame->linesize, AV_PIX_FMT_YUV420P,
                  frame->width, frame->height);
    av::drawOver(copy.get(), area, draw, s.target);
    converted.frame_ = std::shared_ptr<AVFrame>(copy.release(), av::FrameFreer());
    return converted;
}

void VideoWriter::warmUp(int pictures, const std::function<bool()>& enough)
{
    State& s = *state_;
    if (!s.video || s.lastPts != AV_NOPTS_VALUE || s.warming > 0) return;
    std::vector<av::Frame> held;
    for (int i = 0; i < pictures && !(enough && enough()); ++i) {
        held.push_back(s.newPicture());
        AVFrame* frame = held.back().get();
        const int rows[3] = {frame->height, (frame->height + 1) / 2, (frame->height + 1) / 2};
        for (int plane = 0; plane < 3; ++plane) {
            std::memset(frame->data[plane], plane == 0 ? 16 : 128, size_t(frame->linesize[plane]) * size_t(rows[plane]));
        }
    }
    // Times before the movie's start; the first real picture is a keyframe, so nothing refers to these.
    for (int i = 0; i < int(held.size()) && !(enough && enough()); ++i) {
        AVFrame* frame = held[size_t(i)].get();
        frame->pts = i - int(held.size());
        frame->pict_type = AV_PICTURE_TYPE_NONE;
        av::check(avcodec_send_frame(s.video.get(), frame), QStringLiteral("encode the video %1").arg(s.target));
        ++s.warming;
        s.drainVideo();
    }
}

void VideoWriter::prime()
{
    Settings settings;
    settings.size = QSize(320, 180);
    settings.audioTracks = 1;
    settings.fastStart = false;
    settings.fragmented = true;
    VideoWriter writer(settings);
    QImage blank(settings.size, QImage::Format_RGB32);
    blank.fill(Qt::black);
    writer.convert(blank);
    writer.warmUp(2);
}

void VideoWriter::addFrame(const QImage& image, const Time& time)
{
    addFrame(convert(image), time);
}

void VideoWriter::addFrame(const Picture& picture, const Time& time)
{
    State& s = *state_;
    const int64_t pts = av::fromTime(time, writerTimeBase);
    if (!s.video || pts == AV_NOPTS_VALUE || (s.lastPts != AV_NOPTS_VALUE && pts <= s.lastPts) || picture.isNull()) return;
    AVFrame* frame = picture.frame_.get();
    frame->pts = pts;
    // A keyframe at least every two seconds of movie time, however irregular the pictures come.
    const bool key = !s.lastKeyframe.isValid() || (!s.settings.forSharing && time - s.lastKeyframe >= Time(2, 1));
    frame->pict_type = key ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
    if (key) s.lastKeyframe = time;
    s.lastPts = pts;
    if (!s.settings.forSharing) s.sent.push_back(pts); // no B-frames: packets come out in this order
    av::check(avcodec_send_frame(s.video.get(), frame), QStringLiteral("encode the video %1").arg(s.target));
    s.drainVideo();
    s.releaseHeld();
    for (State::Audio& audio : s.audio) s.releaseAudio(audio);
}

void VideoWriter::addAudio(int track, const Time& time, std::span<const float> interleaved)
{
    State& s = *state_;
    if (track < 0 || track >= int(s.audio.size())) return;
    State::Audio& audio = s.audio[size_t(track)];
    int64_t first = av::fromTime(time, AVRational{1, s.settings.sampleRate});
    if (audio.source || first == AV_NOPTS_VALUE) return;
    size_t skip = 0;
    if (audio.next == AV_NOPTS_VALUE) {
        audio.next = first;
        audio.queued = first;
    } else if (first > audio.next) {
        audio.pending.insert(audio.pending.end(), size_t(first - audio.next) * writerChannels, 0.0f);
        audio.next = first;
    } else if (first < audio.next) {
        skip = size_t(audio.next - first) * writerChannels;
    }
    if (skip >= interleaved.size()) return;
    const size_t usable = (interleaved.size() - skip) / writerChannels * writerChannels;
    audio.pending.insert(audio.pending.end(), interleaved.begin() + std::ptrdiff_t(skip),
                         interleaved.begin() + std::ptrdiff_t(skip + usable));
    audio.next += int64_t(usable / writerChannels);
    s.encodeAudio(audio, false);
}

void VideoWriter::addVideoPacket(AVPacket* packet, const Time& shift)
{
    State& s = *state_;
    const AVStream* source = s.settings.videoSource;
    if (!source) return;
    const AVRational to = s.videoStream->time_base;
    const int64_t pts = av::fromTime(av::toTime(packet->pts, source->time_base) + shift, to);
    const int64_t dts = packet->dts == AV_NOPTS_VALUE ? pts : av::fromTime(av::toTime(packet->dts, source->time_base) + shift, to);
    if (pts == AV_NOPTS_VALUE || dts == AV_NOPTS_VALUE || (s.holding && dts <= s.held->dts)) return;
    packet->pts = pts;
    packet->dts = dts;
    packet->pos = -1;
    const int64_t shown = av_rescale_q(pts, to, writerTimeBase);
    s.lastPts = s.lastPts == AV_NOPTS_VALUE ? shown : std::max(s.lastPts, shown);
    s.writeVideo(packet);
    for (State::Audio& audio : s.audio) s.releaseAudio(audio);
}

void VideoWriter::addAudioPacket(int track, AVPacket* packet, const Time& shift)
{
    State& s = *state_;
    if (track < 0 || track >= int(s.audio.size()) || !s.audio[size_t(track)].source) return;
    State::Audio& audio = s.audio[size_t(track)];
    const AVRational from = audio.source->time_base;
    const AVRational to = audio.stream->time_base;
    const int64_t pts = av::fromTime(av::toTime(packet->pts, from) + shift, to);
    const int64_t dts = packet->dts == AV_NOPTS_VALUE ? pts : av::fromTime(av::toTime(packet->dts, from) + shift, to);
    const int64_t duration = av_rescale_q(packet->duration, from, to);
    if (pts == AV_NOPTS_VALUE || dts == AV_NOPTS_VALUE || (audio.copiedUntil != AV_NOPTS_VALUE && pts < audio.copiedUntil)) return;
    audio.waiting.push_back(av::packet());
    AVPacket* copy = audio.waiting.back().get();
    av_packet_move_ref(copy, packet);
    copy->pts = pts;
    copy->dts = dts;
    copy->duration = duration;
    copy->pos = -1;
    audio.copiedUntil = pts + duration;
    s.releaseAudio(audio);
}

void VideoWriter::finish(const Time& end)
{
    State& s = *state_;
    if (s.finished) return;
    if (s.video) {
        av::check(avcodec_send_frame(s.video.get(), nullptr), QStringLiteral("encode the video %1").arg(s.target));
        s.drainVideo();
    }
    if (s.holding) {
        // The latest picture, which with B-frames is not always the last packet out of the encoder.
        const int64_t last = s.lastPts;
        int64_t stop = av::fromTime(end, writerTimeBase);
        const AVRational rate = s.videoStream->avg_frame_rate.num > 0 ? s.videoStream->avg_frame_rate : AVRational{30, 1};
        if (stop == AV_NOPTS_VALUE || stop <= last) stop = last + av_rescale_q(1, av_inv_q(rate), writerTimeBase);
        s.held->duration = av_rescale_q(stop - last, writerTimeBase, s.videoStream->time_base);
        s.write(s.held.get(), s.videoStream);
        s.holding = false;
    }
    for (State::Audio& audio : s.audio) {
        if (audio.source) {
            s.endAudio(audio, end);
            continue;
        }
        if (audio.next == AV_NOPTS_VALUE) continue;
        // Sound ends with the movie.
        const int64_t endSample = av::fromTime(end, audio.codec->time_base);
        if (endSample != AV_NOPTS_VALUE && audio.next > endSample) {
            const int64_t excess = std::min<int64_t>(audio.next - endSample, int64_t(audio.pending.size() / writerChannels));
            audio.pending.resize(audio.pending.size() - size_t(excess) * writerChannels);
            audio.next -= excess;
        }
        s.encodeAudio(audio, true);
        av::check(avcodec_send_frame(audio.codec.get(), nullptr), QStringLiteral("encode the sound of %1").arg(s.target));
        s.drainAudio(audio);
        s.endAudio(audio, end);
    }
    av::check(av_write_trailer(s.output), QStringLiteral("finish the video %1").arg(s.target));
    av::check(avio_closep(&s.output->pb), QStringLiteral("finish the video %1").arg(s.target));
    s.opened = false;
    s.file->commit();
    // The fragments go once the movie is in place: a crash in between leaves both, never neither.
    if (s.fragments) {
        avio_closep(&s.fragments->pb);
        s.fragmentSync.reset();
        s.fragmentFile.reset();
    }
    s.finished = true;
}

void VideoWriter::keepFragments()
{
    State& s = *state_;
    if (s.finished || !s.fragments) return;
    // What is still held goes in where the disk allows; when it does not, the file ends with the last whole
    // fragment, which a failed write leaves behind it.
    bool whole = s.fragments->pb != nullptr;
    if (whole) {
        whole = av_write_trailer(s.fragments) >= 0;
        whole = avio_closep(&s.fragments->pb) >= 0 && whole;
    }
    avformat_free_context(std::exchange(s.fragments, nullptr));
    try {
        s.fragmentSync->finish();
    } catch (const PlatformError&) {
        // The disk refused a sync too: what was written is cut and synced again below.
    }
    s.fragmentSync.reset();
    if (!whole) {
        if (s.fragmentsWhole == 0) {
            s.fragmentFile.reset();
            return;
        }
        QFile::resize(s.fragmentFile->path(), s.fragmentsWhole);
    }
    s.fragmentFile->commit();
    s.fragmentFile.reset();
}

} // namespace vesk::media
