#include "platform/media/ExportSession.h"

#include "platform/PlatformError.h"
#include "platform/media/Av.h"
#include "platform/media/FrameSource.h"
#include "platform/media/VideoWriter.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <QFuture>
#include <QScopeGuard>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>
#include <deque>
#include <exception>
#include <optional>
#include <vector>

namespace vesk::media {

namespace {

constexpr int exportSampleRate = 48000;

struct ResamplerFreer {
    void operator()(SwrContext* context) const { swr_free(&context); }
};

// Decodes one sound track of a file as 48 kHz interleaved stereo. Stretches asked for in order carry on
// decoding where the last one ended, so no packet is decoded twice and the sound has no seams; any other
// stretch seeks.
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
        av::check(swr_alloc_set_opts2(&made, &stereo, AV_SAMPLE_FMT_FLT, exportSampleRate, &decoder_->ch_layout,
                                      decoder_->sample_fmt, decoder_->sample_rate, 0, nullptr),
                  QStringLiteral("convert the sound of %1").arg(path));
        resampler_.reset(made);
        av::check(swr_init(made), QStringLiteral("convert the sound of %1").arg(path));
    }

    // Calls `deliver` with the samples of `range` (source times) that the track has, with their time.
    void read(const TimeRange& range, const std::function<void(const Time&, std::span<const float>)>& deliver,
              const std::function<void()>& checkCancelled)
    {
        const int64_t from = range.start.converted(exportSampleRate).value();
        const int64_t to = range.end().converted(exportSampleRate).value();
        const int64_t bufferEnd = first_ + int64_t(buffer_.size() / 2);
        // Carry on when the stretch starts within what is decoded or right after it.
        if (!positioned_ || from < first_ || from > bufferEnd + 1024) {
            av::check(av_seek_frame(input_.get(), stream_->index, av::fromTime(range.start, stream_->time_base), AVSEEK_FLAG_BACKWARD),
                      QStringLiteral("seek in the sound"));
            avcodec_flush_buffers(decoder_.get());
            swr_init(resampler_.get());
            buffer_.clear();
            first_ = from;
            positioned_ = true;
            ended_ = false;
        }
        while (first_ + int64_t(buffer_.size() / 2) < to && decodeMore(checkCancelled)) {
        }
        const int64_t start = std::max(from, first_);
        const int64_t stop = std::min(to, first_ + int64_t(buffer_.size() / 2));
        if (start < stop) {
            deliver(Time(start, exportSampleRate), std::span<const float>(buffer_.data() + (start - first_) * 2, size_t(stop - start) * 2));
        }
        // Keep only what a following stretch may still need.
        const int64_t drop = std::clamp<int64_t>(stop - first_, 0, int64_t(buffer_.size() / 2));
        buffer_.erase(buffer_.begin(), buffer_.begin() + std::ptrdiff_t(drop * 2));
        first_ += drop;
    }

private:
    // Appends the next decoded frame to the buffer, placed by its time; false at the end of the track.
    bool decodeMore(const std::function<void()>& checkCancelled)
    {
        for (;;) {
            const int received = avcodec_receive_frame(decoder_.get(), frame_.get());
            if (received == AVERROR_EOF) return false;
            if (received == AVERROR(EAGAIN)) {
                if (ended_) return false;
                if (checkCancelled) checkCancelled();
                const int got = av_read_frame(input_.get(), packet_.get());
                if (got == AVERROR_EOF) {
                    ended_ = true;
                    avcodec_send_packet(decoder_.get(), nullptr);
                    continue;
                }
                av::check(got, QStringLiteral("read the sound"));
                if (packet_->stream_index == stream_->index) avcodec_send_packet(decoder_.get(), packet_.get());
                av_packet_unref(packet_.get());
                continue;
            }
            av::check(received, QStringLiteral("decode the sound"));
            const int64_t pts = frame_->best_effort_timestamp != AV_NOPTS_VALUE ? frame_->best_effort_timestamp : frame_->pts;
            const Time start = av::toTime(pts, stream_->time_base);
            const int capacity = swr_get_out_samples(resampler_.get(), frame_->nb_samples);
            converted_.resize(size_t(std::max(capacity, 0)) * 2);
            auto* out = reinterpret_cast<uint8_t*>(converted_.data());
            const int count = swr_convert(resampler_.get(), &out, capacity, const_cast<const uint8_t**>(frame_->extended_data),
                                          frame_->nb_samples);
            if (count <= 0 || !start.isNumeric()) continue;
            const int64_t at = start.converted(exportSampleRate).value();
            if (buffer_.empty()) first_ = std::max(first_, at);
            int64_t end = first_ + int64_t(buffer_.size() / 2);
            if (at > end) {
                buffer_.insert(buffer_.end(), size_t(at - end) * 2, 0.0f); // a gap in the track is silence
                end = at;
            }
            // Samples before the stretch, or already decoded, are left out.
            const int64_t skip = std::clamp<int64_t>(end - at, 0, count);
            buffer_.insert(buffer_.end(), converted_.begin() + std::ptrdiff_t(skip * 2), converted_.begin() + std::ptrdiff_t(count) * 2);
            return true;
        }
    }

    av::Input input_;
    AVStream* stream_;
    av::Codec decoder_;
    std::unique_ptr<SwrContext, ResamplerFreer> resampler_;
    av::Packet packet_ = av::packet();
    av::Frame frame_ = av::frame();
    std::vector<float> converted_;
    std::vector<float> buffer_; // decoded samples from `first_` on
    int64_t first_ = 0;
    bool positioned_ = false;
    bool ended_ = false;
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
    output.sampleRate = exportSampleRate;
    VideoWriter writer(target, output);

    // Sound and pictures go in together, a window of the range at a time, so the movie is interleaved
    // and little is held in memory.
    struct Sound {
        const Composition::Track* track;
        std::unique_ptr<SoundReader> reader;
        bool any = false;
    };
    std::vector<Sound> sounds;
    for (const Composition::Track& track : composition.tracks()) {
        if (track.kind == Asset::Kind::Audio) sounds.push_back({&track, std::make_unique<SoundReader>(asset.path(), track.stream)});
    }
    const auto addSound = [&](const TimeRange& window) {
        for (size_t index = 0; index < sounds.size(); ++index) {
            Sound& sound = sounds[index];
            for (const Composition::Segment& segment : sound.track->segments) {
                const TimeRange shown = TimeRange{segment.at, segment.source.duration}.intersection(window);
                if (!shown.isValid() || shown.isEmpty()) continue;
                const Time toSource = segment.source.start - segment.at;
                const auto deliver = [&](const Time& time, std::span<const float> samples) {
                    writer.addAudio(int(index), time - toSource - range.start, samples);
                    sound.any = true;
                };
                sound.reader->read(TimeRange{shown.start + toSource, shown.duration}, deliver, settings.checkCancelled);
            }
        }
    };

    FrameSource frames(asset, settings.compositor ? QSize() : renderSize);
    const Time end = range.end();
    qint64 count = 0;
    for (Time t = range.start; t < end; t += step) ++count;
    const Time window(2, 1);
    Time soundUntil = range.start;
    qint64 written = 0;
    const auto write = [&](const QImage& picture, const Time& t) {
        writer.addFrame(picture, t - range.start);
        ++written;
        if (settings.progress) settings.progress(double(written) / double(count));
    };
    // The next picture is decoded on another thread while this one is handed on, and pictures are drawn on
    // other threads, a few at a time, while later ones are decoded and earlier ones encoded; they are written
    // in order. The source is used by one thread at a time; a way out waits for the work still under way.
    struct Decoded {
        QImage picture;
        std::exception_ptr error;
    };
    const auto decode = [&frames, &composition](const Time& t) {
        return QtConcurrent::run([&frames, &composition, t]() -> Decoded {
            try {
                const auto source = composition.sourceTime(t);
                return {frames.frame(source ? *source : Time::zero()).image, nullptr};
            } catch (...) {
                return {{}, std::current_exception()};
            }
        });
    };
    struct Drawing {
        Time time;
        QFuture<QImage> picture;
    };
    std::optional<QFuture<Decoded>> ahead;
    std::deque<Drawing> drawing;
    const auto settle = qScopeGuard([&] {
        if (ahead) ahead->waitForFinished();
        for (Drawing& pending : drawing) pending.picture.waitForFinished();
    });
    const size_t depth = size_t(std::clamp(QThread::idealThreadCount(), 2, 6));
    const auto writeFirstDrawn = [&] {
        const QImage picture = drawing.front().picture.result();
        const Time t = drawing.front().time;
        drawing.pop_front();
        write(picture, t);
    };
    if (range.start < end) ahead = decode(range.start);
    for (Time t = range.start; t < end; t += step) {
        if (settings.checkCancelled) settings.checkCancelled();
        if (t >= soundUntil) {
            const Time next = min(end, soundUntil + window);
            addSound(TimeRange::fromStartEnd(soundUntil, next));
            soundUntil = next;
        }
        Decoded decoded = ahead->result();
        ahead.reset();
        if (decoded.error) std::rethrow_exception(decoded.error);
        if (t + step < end) ahead = decode(t + step);
        if (!settings.compositor) {
            write(decoded.picture, t);
            continue;
        }
        drawing.push_back({t, QtConcurrent::run(settings.compositor, std::move(decoded.picture), t)});
        if (drawing.size() >= depth) writeFirstDrawn();
    }
    while (!drawing.empty()) writeFirstDrawn();
    if (soundUntil < end) addSound(TimeRange::fromStartEnd(soundUntil, end));
    for (size_t i = 0; i < sounds.size(); ++i) {
        // A track with no sound in the range stays a track: a moment of silence at its start.
        if (!sounds[i].any) writer.addAudio(int(i), Time::zero(), std::vector<float>(2 * 1024, 0.0f));
    }
    if (settings.checkCancelled) settings.checkCancelled();
    writer.finish(range.duration);
}

} // namespace vesk::media
