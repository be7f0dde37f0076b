/*
 * Demuxes one track and hands its packets out stretch by stretch, holding at most one packet read
 * ahead and, when a stretch starts afresh, one before it. The end of the last stretch decides
 * whether reading goes on or seeks, and the packet found past that end is kept for the next call.
 * A seek drops that packet and the end mark, as both belong to the old position.
 */
#include "platform/media/SoundPackets.h"

namespace vesk::media {

SoundPackets::SoundPackets(const QString& path, int stream)
    : input_(av::openInput(path))
    , stream_(input_->streams[stream])
{
    for (unsigned i = 0; i < input_->nb_streams; ++i) {
        if (int(i) != stream) input_->streams[i]->discard = AVDISCARD_ALL;
    }
}

bool SoundPackets::readNext(const std::function<void()>& checkCancelled)
{
    while (!ended_) {
        if (checkCancelled) checkCancelled();
        const int got = av_read_frame(input_.get(), next_.get());
        if (got == AVERROR_EOF) {
            ended_ = true;
            break;
        }
        av::check(got, QStringLiteral("read the sound"));
        // Packets of other tracks or without a pts are dropped, since read() compares by pts; an
        // accepted one stays in `next_` until read() releases it.
        if (next_->stream_index == stream_->index && next_->pts != AV_NOPTS_VALUE) return true;
        av_packet_unref(next_.get());
    }
    return false;
}

void SoundPackets::read(const TimeRange& range, const std::function<void(AVPacket* packet)>& deliver,
                        const std::function<void()>& checkCancelled)
{
    const int64_t from = av::fromTime(range.start, stream_->time_base);
    const int64_t to = av::fromTime(range.end(), stream_->time_base);
    if (from == AV_NOPTS_VALUE || to == AV_NOPTS_VALUE || from >= to) return;
    const bool carriesOn = until_ != AV_NOPTS_VALUE && from == until_;
    if (!carriesOn) {
        // A fresh file is read from its first packet; elsewhere from the packet before the stretch.
        if (until_ != AV_NOPTS_VALUE) {
            // `from - 1` aims before a packet that starts exactly at `from`, so that the one
            // preceding it is read too.
            if (av_seek_frame(input_.get(), stream_->index, from - 1, AVSEEK_FLAG_BACKWARD) < 0) {
                av::check(av_seek_frame(input_.get(), stream_->index, from, 0), QStringLiteral("seek in the sound"));
            }
            av_packet_unref(next_.get());
            hasNext_ = false;
            ended_ = false;
        }
        av_packet_unref(before_.get());
        while ((hasNext_ || (hasNext_ = readNext(checkCancelled))) && next_->pts < from) {
            av_packet_unref(before_.get());
            av_packet_move_ref(before_.get(), next_.get());
            hasNext_ = false;
        }
        // A packet of 1024 ticks at pts 1024 ends at 2048: delivered for a `from` of 2048, not for
        // 2049.
        if (before_->data && before_->pts + before_->duration >= from) deliver(before_.get());
        av_packet_unref(before_.get());
    }
    until_ = to;
    while ((hasNext_ || (hasNext_ = readNext(checkCancelled))) && next_->pts < to) {
        if (next_->pts >= from) deliver(next_.get());
        av_packet_unref(next_.get());
        hasNext_ = false;
    }
}

} // namespace vesk::media
