#include "platform/media/FrameSource.h"

#include "platform/PlatformError.h"
#include "platform/media/Av.h"

#include <algorithm>
#include <deque>
#include <iterator>
#include <numeric>
#include <optional>
#include <vector>

namespace vesk::media {

namespace {

// Frames to decode beyond which a nearby frame is handed out first: a few decodes cost about what
// converting the nearby frame costs.
constexpr int64_t kNearbyAfterFrames = 8;

} // namespace

struct FrameSource::State {
    Asset asset;
    Asset::Track track;
    av::Input input;
    AVStream* stream = nullptr;
    av::Codec decoder;
    av::Scaler scaler;
    QSize output;   // upright
    QSize decoded;  // before turning
    QTransform turn; // the display matrix without its translation
    int64_t frameTicks = 1; // one frame at the nominal rate, in the stream's time base
    av::Frame shown = av::frame();
    av::Frame ahead = av::frame();
    bool hasShown = false;
    bool hasAhead = false;
    bool ended = false;
    int64_t convertedPts = AV_NOPTS_VALUE;
    QImage converted;
    av::Packet packet = av::packet();
    // The latest frames decoded since the last seek, up to `shown`, in order and within `keptBudget` bytes:
    // earlier times inside them need no seek and no decoding, also across the keyframes among them.
    std::deque<av::Frame> kept;
    size_t keptBytes = 0;
    size_t keptBudget = 0;
    // The frame that answers the latest request: `shown`, or one of `kept`.
    const AVFrame* picked = nullptr;

    static size_t bytesOf(const AVFrame* frame)
    {
        size_t bytes = 0;
        for (int i = 0; i < AV_NUM_DATA_POINTERS && frame->buf[i]; ++i) bytes += frame->buf[i]->size;
        return bytes;
    }

    void forget()
    {
        kept.clear();
        keptBytes = 0;
    }

    // Keeps a reference to the frame just shown, dropping the oldest frames beyond the budget.
    void keep()
    {
        if (keptBudget == 0) return;
        av::Frame reference(av_frame_clone(shown.get()));
        if (!reference) return;
        keptBytes += bytesOf(reference.get());
        kept.push_back(std::move(reference));
        while (keptBytes > keptBudget && !kept.empty()) {
            keptBytes -= bytesOf(kept.front().get());
            kept.pop_front();
        }
    }

    // The kept frame shown at `target` when `target` lies before `shown` and inside the kept frames.
    const AVFrame* keptAt(int64_t target) const
    {
        if (kept.empty() || !hasShown || target >= ptsOf(shown.get()) || ptsOf(kept.front().get()) > target) return nullptr;
        const auto after = std::upper_bound(kept.begin(), kept.end(), target,
                                            [](int64_t time, const av::Frame& frame) { return time < ptsOf(frame.get()); });
        return std::prev(after)->get();
    }

    int64_t targetOf(const Time& time) const
    {
        const int64_t target = av::fromTime(time, stream->time_base);
        if (target != AV_NOPTS_VALUE) return target;
        return time > Time::zero() ? INT64_MAX : INT64_MIN;
    }

    void seek(int64_t target)
    {
        av::check(av_seek_frame(input.get(), stream->index, target, AVSEEK_FLAG_BACKWARD),
                  QStringLiteral("seek in the video %1").arg(asset.path()));
        avcodec_flush_buffers(decoder.get());
        hasShown = hasAhead = ended = false;
        forget();
    }

    // The next decoded frame into `ahead`; false at the end of the stream.
    bool decodeNext(const std::function<void()>& checkCancelled)
    {
        for (;;) {
            const int received = avcodec_receive_frame(decoder.get(), ahead.get());
            if (received >= 0) {
                hasAhead = true;
                return true;
            }
            if (received == AVERROR_EOF) return false;
            if (received != AVERROR(EAGAIN)) av::fail(received, QStringLiteral("decode the video %1").arg(asset.path()));
            if (ended) return false;
            if (checkCancelled) checkCancelled();
            const int read = av_read_frame(input.get(), packet.get());
            if (read == AVERROR_EOF) {
                ended = true;
                av::check(avcodec_send_packet(decoder.get(), nullptr), QStringLiteral("decode the video %1").arg(asset.path()));
                continue;
            }
            av::check(read, QStringLiteral("read the video %1").arg(asset.path()));
            if (packet->stream_index == stream->index) {
                const int sent = avcodec_send_packet(decoder.get(), packet.get());
                if (sent < 0 && sent != AVERROR_INVALIDDATA) av::fail(sent, QStringLiteral("decode the video %1").arg(asset.path()));
            }
            av_packet_unref(packet.get());
        }
    }

    static int64_t ptsOf(const AVFrame* frame)
    {
        return frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
    }

    // The latest decoded frame: where decoding goes on from without a seek.
    int64_t decodedUpTo() const { return hasAhead ? ptsOf(ahead.get()) : ptsOf(shown.get()); }

    // Time of the keyframe that a seek to `target` starts decoding from; none when the index has none.
    std::optional<int64_t> keyframeBefore(int64_t target) const
    {
        const int index = av_index_search_timestamp(stream, target, AVSEEK_FLAG_BACKWARD);
        const AVIndexEntry* entry = index >= 0 ? avformat_index_get_entry(stream, index) : nullptr;
        return entry ? std::optional<int64_t>(entry->timestamp) : std::nullopt;
    }

    // Whether a keyframe lies after the decoder's position and not after the target, so seeking skips work.
    bool keyframeBetween(int64_t target) const
    {
        const std::optional<int64_t> keyframe = keyframeBefore(target);
        return keyframe && *keyframe > decodedUpTo();
    }

    static uint64_t apart(int64_t a, int64_t b) { return a > b ? uint64_t(a) - uint64_t(b) : uint64_t(b) - uint64_t(a); }

    // The decoded frame nearest to `target` that needs no decoding; `target` lies outside the kept frames.
    const AVFrame* nearestAtHand(int64_t target) const
    {
        const AVFrame* nearest = nullptr;
        const auto consider = [&](const AVFrame* frame) {
            if (!nearest || apart(ptsOf(frame), target) < apart(ptsOf(nearest), target)) nearest = frame;
        };
        if (!kept.empty()) consider(kept.front().get());
        if (hasShown) consider(shown.get());
        if (hasAhead) consider(ahead.get());
        return nearest;
    }

    // Hands `frame` to `nearby` when it lies nearer to `target` than the frame the caller was last given:
    // the picture shown only ever moves towards the target.
    void handOut(const AVFrame* frame, int64_t target, const std::function<void(Frame)>& nearby)
    {
        if (convertedPts != AV_NOPTS_VALUE && apart(convertedPts, target) <= apart(ptsOf(frame), target)) return;
        picked = frame;
        nearby({convert(), av::toTime(ptsOf(frame), stream->time_base)});
    }

    void position(int64_t target, const std::function<void()>& checkCancelled, const std::function<void(Frame)>& nearby)
    {
        picked = keptAt(target);
        if (picked) return;
        picked = shown.get();
        if (hasShown && ptsOf(shown.get()) <= target && hasAhead && ptsOf(ahead.get()) > target) return;
        const bool jump = !hasShown || ptsOf(shown.get()) > target || keyframeBetween(target);
        // A long way to decode shows the nearest frame first: one at hand when it is no farther than the
        // keyframe decoding starts from, else that keyframe.
        const int64_t start = jump ? keyframeBefore(target).value_or(target) : decodedUpTo();
        bool handKeyframe = false;
        if (nearby && apart(target, start) > uint64_t(kNearbyAfterFrames * frameTicks)) {
            const AVFrame* near = nearestAtHand(target);
            if (near && apart(ptsOf(near), target) <= apart(target, start)) {
                handOut(near, target, nearby);
            } else {
                handKeyframe = jump;
            }
        }
        if (jump) seek(target);
        for (;;) {
            if (hasAhead) {
                if (ptsOf(ahead.get()) > target && hasShown) break;
                std::swap(shown, ahead);
                hasShown = true;
                hasAhead = false;
                keep();
                if (ptsOf(shown.get()) > target) break; // the target lies before the first frame
                if (handKeyframe) {
                    handKeyframe = false;
                    handOut(shown.get(), target, nearby);
                }
            }
            if (!decodeNext(checkCancelled)) break;
        }
        picked = shown.get();
        if (!hasShown) throw PlatformError(QStringLiteral("Could not read a frame of the video %1.").arg(asset.path()));
    }

    QImage convert()
    {
        const AVFrame* frame = picked;
        if (convertedPts == ptsOf(frame) && !converted.isNull()) return converted;
        scaler.reset(sws_getCachedContext(scaler.release(), frame->width, frame->height, AVPixelFormat(frame->format),
                                          decoded.width(), decoded.height(), AV_PIX_FMT_BGRA,
                                          decoded == QSize(frame->width, frame->height) ? SWS_POINT : SWS_AREA, nullptr,
                                          nullptr, nullptr));
        if (!scaler) av::fail(AVERROR(EINVAL), QStringLiteral("convert a frame of the video %1").arg(asset.path()));
        const int* coefficients = sws_getCoefficients(av::colorspaceOf(frame));
        const int full = frame->color_range == AVCOL_RANGE_JPEG ? 1 : 0;
        sws_setColorspaceDetails(scaler.get(), coefficients, full, coefficients, 1, 0, 1 << 16, 1 << 16);
        // Filled whole by swscale: no clearing, no copy.
        QImage image = av::scalerPicture(decoded);
        uint8_t* planes[1] = {image.bits()};
        const int strides[1] = {int(image.bytesPerLine())};
        sws_scale(scaler.get(), frame->data, frame->linesize, 0, frame->height, planes, strides);
        if (!turn.isIdentity()) image = image.transformed(turn);
        converted = image;
        convertedPts = ptsOf(frame);
        return converted;
    }
};

FrameSource::FrameSource(const Asset& asset, QSize maximumSize)
    : state_(std::make_unique<State>())
{
    State& s = *state_;
    s.asset = asset;
    const auto video = asset.videoTrack();
    if (!video) throw PlatformError(QStringLiteral("This file has no video track."));
    s.track = *video;
    s.input = av::openInput(asset.path());
    s.stream = s.input->streams[s.track.stream];
    for (unsigned i = 0; i < s.input->nb_streams; ++i) {
        if (int(i) != s.track.stream) s.input->streams[i]->discard = AVDISCARD_ALL;
    }
    s.decoder = av::openDecoder(s.stream, 0);
    const double rate = s.track.nominalFrameRate > 0 ? s.track.nominalFrameRate : 30;
    s.frameTicks = std::max<int64_t>(1, av_rescale_q(1, av_d2q(1 / rate, 1 << 20), s.stream->time_base));
    const QTransform& t = s.track.transform;
    s.turn = QTransform(t.m11(), t.m12(), t.m21(), t.m22(), 0, 0);
    QSize upright = asset.uprightSize();
    if (maximumSize.isValid() && !maximumSize.isEmpty()
        && (upright.width() > maximumSize.width() || upright.height() > maximumSize.height())) {
        upright = upright.scaled(maximumSize, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    }
    s.output = upright;
    const bool sideways = std::abs(t.m11()) < 0.5;
    s.decoded = sideways ? upright.transposed() : upright;
}

FrameSource::~FrameSource() = default;

void FrameSource::setKeptBytes(size_t bytes)
{
    state_->keptBudget = bytes;
    if (bytes == 0) state_->forget();
}

QSize FrameSource::outputSize() const
{
    return state_->output;
}

FrameSource::Frame FrameSource::frame(const Time& time, const std::function<void()>& checkCancelled,
                                      const std::function<void(Frame)>& nearby)
{
    State& s = *state_;
    s.position(s.targetOf(time), checkCancelled, nearby);
    return {s.convert(), av::toTime(State::ptsOf(s.picked), s.stream->time_base)};
}

std::shared_ptr<const AVFrame> FrameSource::decoded(const Time& time, const std::function<void()>& checkCancelled)
{
    State& s = *state_;
    s.position(s.targetOf(time), checkCancelled, {});
    AVFrame* reference = av_frame_clone(s.picked);
    if (!reference) av::fail(AVERROR(ENOMEM), QStringLiteral("decode the video %1").arg(s.asset.path()));
    return std::shared_ptr<const AVFrame>(reference, av::FrameFreer());
}

std::vector<FrameSource::Frame> FrameSource::frames(const std::vector<Time>& times, const std::function<void()>& checkCancelled)
{
    std::vector<size_t> order(times.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return times[a] < times[b]; });
    std::vector<Frame> result(times.size());
    for (const size_t index : order) result[index] = frame(times[index], checkCancelled);
    return result;
}

} // namespace vesk::media
