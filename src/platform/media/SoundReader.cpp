#include "platform/media/SoundReader.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <algorithm>

namespace vesk::media {

void SoundReader::ResamplerFreer::operator()(SwrContext* context) const
{
    swr_free(&context);
}

SoundReader::SoundReader(const QString& path, int stream)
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

void SoundReader::read(const TimeRange& range, const std::function<void(const Time&, std::span<const float>)>& deliver,
                       const std::function<void()>& checkCancelled)
{
    const int64_t from = range.start.converted(sampleRate).value();
    const int64_t to = range.end().converted(sampleRate).value();
    const int64_t bufferEnd = first_ + int64_t(buffer_.size() / 2);
    // Carry on when the stretch starts within what is decoded or right after it.
    if (!positioned_ || from < first_ || from > bufferEnd + 1024) {
        // A packet decodes whole only after the one before it, and a track's first packets only after the one that
        // primed the encoder, which a seek to their time passes over: the seek lands a little earlier, before the
        // track's start near it, and what comes before the stretch is left out.
        const Time early = range.start - Time(1, 10);
        av::check(av_seek_frame(input_.get(), stream_->index, av::fromTime(early, stream_->time_base), AVSEEK_FLAG_BACKWARD),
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
        deliver(Time(start, sampleRate), std::span<const float>(buffer_.data() + (start - first_) * 2, size_t(stop - start) * 2));
    }
    // Keep only what a following stretch may still need.
    const int64_t drop = std::clamp<int64_t>(stop - first_, 0, int64_t(buffer_.size() / 2));
    buffer_.erase(buffer_.begin(), buffer_.begin() + std::ptrdiff_t(drop * 2));
    first_ += drop;
}

bool SoundReader::decodeMore(const std::function<void()>& checkCancelled)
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
        const int64_t at = start.converted(sampleRate).value();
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

} // namespace vesk::media
