#include "platform/media/ExportSession.h"

#include "platform/PlatformError.h"
#include "platform/media/Av.h"
#include "platform/media/FrameSource.h"
#include "platform/media/VideoWriter.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <cmath>
#include <vector>

namespace vesk::media {

namespace {

constexpr int sampleRate = 48000;

struct ResamplerFreer {
    void operator()(SwrContext* context) const { swr_free(&context); }
};

// Decodes one sound track of a file as 48 kHz interleaved stereo, stretch by stretch.
class SoundReader {
public:
    SoundReader(const QString& path, int stream)
        : input_(av::openInput(path))
        , stream_(input_->streams[stream])
        , decoder_(av::openDecoder(stream_, 1))
    {
        for (unsigned i = 0; i < input_->nb_streams; ++i) {
            if (int(i) != stream) input_->streams[i]->discard = AVDISCARD_ALL;
        }
        AVChannelLayout stereo;
        av_channel_layout_default(&stereo, 2);
        SwrContext* made = nullptr;
        av::check(swr_alloc_set_opts2(&made, &stereo, AV_SAMPLE_FMT_FLT, sampleRate, &decoder_->ch_layout,
                                      decoder_->sample_fmt, decoder_->sample_rate, 0, nullptr),
                  QStringLiteral("convert the sound of %1").arg(path));
        resampler_.reset(made);
        av::check(swr_init(made), QStringLiteral("convert the sound of %1").arg(path));
    }

    // Calls `deliver` with the samples of `range` (source times), in order, each batch with its source time.
    void read(const TimeRange& range, const std::function<void(const Time&, std::span<const float>)>& deliver,
              const std::function<void()>& checkCancelled)
    {
        av::check(av_seek_frame(input_.get(), stream_->index, av::fromTime(range.start, stream_->time_base), AVSEEK_FLAG_BACKWARD),
                  QStringLiteral("seek in the sound"));
        avcodec_flush_buffers(decoder_.get());
        swr_init(resampler_.get());
        const av::Packet packet = av::packet();
        const av::Frame frame = av::frame();
        std::vector<float> samples;
        bool ended = false;
        for (;;) {
            const int received = avcodec_receive_frame(decoder_.get(), frame.get());
            if (received == AVERROR_EOF) return;
            if (received == AVERROR(EAGAIN)) {
                if (ended) return;
                if (checkCancelled) checkCancelled();
                const int got = av_read_frame(input_.get(), packet.get());
                if (got == AVERROR_EOF) {
                    ended = true;
                    avcodec_send_packet(decoder_.get(), nullptr);
                    continue;
                }
                av::check(got, QStringLiteral("read the sound"));
                if (packet->stream_index == stream_->index) avcodec_send_packet(decoder_.get(), packet.get());
                av_packet_unref(packet.get());
                continue;
            }
            av::check(received, QStringLiteral("decode the sound"));
            const int64_t pts = frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
            const Time start = av::toTime(pts, stream_->time_base);
            if (!start.isNumeric()) continue;
            if (start >= range.end()) return;
            const int capacity = swr_get_out_samples(resampler_.get(), frame->nb_samples);
            samples.resize(size_t(std::max(capacity, 0)) * 2);
            auto* out = reinterpret_cast<uint8_t*>(samples.data());
            const int converted = swr_convert(resampler_.get(), &out, capacity, const_cast<const uint8_t**>(frame->extended_data),
                                              frame->nb_samples);
            if (converted <= 0) continue;
            // Only the samples inside the range.
            const Time first = start.converted(sampleRate);
            int64_t from = std::max<int64_t>(0, (range.start.converted(sampleRate) - first).value());
            int64_t to = std::min<int64_t>(converted, (range.end().converted(sampleRate) - first).value());
            if (from >= to) continue;
            deliver(first + Time(from, sampleRate), std::span<const float>(samples.data() + from * 2, size_t(to - from) * 2));
        }
    }

private:
    av::Input input_;
    AVStream* stream_;
    av::Codec decoder_;
    std::unique_ptr<SwrContext, ResamplerFreer> resampler_;
};

} // namespace

void ExportSession::run(const Composition& composition, const QString& target, const Settings& settings)
{
    const Asset& asset = composition.asset();
    const auto video = asset.videoTrack();
    if (!video) throw PlatformError(QStringLiteral("This file has no video track."));
    const TimeRange range = settings.range.isValid() ? settings.range : TimeRange{Time::zero(), composition.duration()};
    const double rate = video->nominalFrameRate > 0 ? std::min(video->nominalFrameRate, 240.0) : 30;
    const Time step = settings.frameDuration.isNumeric() && settings.frameDuration > Time::zero()
                          ? settings.frameDuration
                          : Time::fromSeconds(1 / rate, 60000);
    const QSize upright = asset.uprightSize();
    const QSize renderSize = settings.renderSize.isEmpty() ? upright : settings.renderSize;

    int audioTracks = 0;
    for (const Composition::Track& track : composition.tracks()) audioTracks += track.kind == Asset::Kind::Audio ? 1 : 0;
    VideoWriter::Settings output;
    output.size = renderSize;
    output.frameRate = 1 / step.seconds();
    output.crf = settings.crf;
    output.preset = settings.preset;
    output.audioTracks = audioTracks;
    output.sampleRate = sampleRate;
    VideoWriter writer(target, output);

    // Sound first: the writer interleaves it with the pictures as they come.
    int audioIndex = 0;
    for (const Composition::Track& track : composition.tracks()) {
        if (track.kind != Asset::Kind::Audio) continue;
        bool any = false;
        SoundReader reader(asset.path(), track.stream);
        for (const Composition::Segment& segment : track.segments) {
            // The part of the segment inside the exported range, in source time.
            const TimeRange placed{segment.at, segment.source.duration};
            const TimeRange shown = placed.intersection(range);
            if (!shown.isValid() || shown.isEmpty()) continue;
            const Time toSource = segment.source.start - segment.at;
            const TimeRange source{shown.start + toSource, shown.duration};
            const auto deliver = [&](const Time& time, std::span<const float> samples) {
                writer.addAudio(audioIndex, time - toSource - range.start, samples);
                any = true;
            };
            reader.read(source, deliver, settings.checkCancelled);
        }
        if (!any) {
            // A track with no sound in the range stays a track: silence from the start.
            const std::vector<float> silence(2 * 1024, 0.0f);
            writer.addAudio(audioIndex, Time::zero(), silence);
        }
        ++audioIndex;
    }

    FrameSource frames(asset, settings.compositor ? QSize() : renderSize);
    const Time end = range.end();
    qint64 count = 0;
    for (Time t = range.start; t < end; t += step) ++count;
    qint64 index = 0;
    for (Time t = range.start; t < end; t += step, ++index) {
        if (settings.checkCancelled) settings.checkCancelled();
        const auto source = composition.sourceTime(t);
        QImage picture = frames.frame(source ? *source : Time::zero(), settings.checkCancelled).image;
        if (settings.compositor) picture = settings.compositor(picture, t);
        writer.addFrame(picture, t - range.start);
        if (settings.progress) settings.progress(double(index + 1) / double(count));
    }
    if (settings.checkCancelled) settings.checkCancelled();
    writer.finish(range.duration);
}

} // namespace vesk::media
