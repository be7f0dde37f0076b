#include "platform/media/FrameSource.h"

#include "platform/PlatformError.h"
#include "platform/media/Av.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <iterator>
#include <map>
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
    bool filled = false; // `decoded` filled by the middle of each frame, else by the whole frame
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
    struct Kept {
        av::Frame frame;
        // Time of the frame decoded right after this one: none while unknown, INT64_MAX after the last one.
        // Times from this frame's up to that one are answered by this frame.
        int64_t next = AV_NOPTS_VALUE;
    };
    // Frames kept by time, at the size of `decoded`, within `keptBudget` bytes; the ones farthest from
    // `playhead` go first.
    std::map<int64_t, Kept> kept;
    size_t keptBytes = 0;
    size_t keptBudget = 0;
    int64_t playhead = 0;
    av::Scaler reducer;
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

    // The planes of the part of a frame that fills `decoded`: the whole frame, or its middle in `decoded`'s
    // proportions, on whole samples of its colour planes.
    struct Window {
        const uint8_t* data[4] = {};
        int linesize[4] = {};
        QSize size;
    };
    Window windowOf(const AVFrame* frame) const
    {
        Window window;
        std::copy(frame->data, frame->data + 4, window.data);
        std::copy(frame->linesize, frame->linesize + 4, window.linesize);
        window.size = QSize(frame->width, frame->height);
        if (!filled || decoded.isEmpty()) return window;
        const double scale = std::min(double(frame->width) / decoded.width(), double(frame->height) / decoded.height());
        const AVPixFmtDescriptor* format = av_pix_fmt_desc_get(AVPixelFormat(frame->format));
        const int alignX = 1 << format->log2_chroma_w;
        const int alignY = 1 << format->log2_chroma_h;
        const int left = (frame->width - int(std::lround(decoded.width() * scale))) / 2 / alignX * alignX;
        const int top = (frame->height - int(std::lround(decoded.height() * scale))) / 2 / alignY * alignY;
        window.size = QSize(frame->width - 2 * left, frame->height - 2 * top);
        // Planar pictures only, as the decoders make them: each component's plane moved by its own samples.
        for (int i = 0; i < format->nb_components; ++i) {
            const AVComponentDescriptor& component = format->comp[i];
            const bool colour = format->nb_components >= 3 && (i == 1 || i == 2);
            const int x = colour ? left >> format->log2_chroma_w : left;
            const int y = colour ? top >> format->log2_chroma_h : top;
            window.data[component.plane] = frame->data[component.plane] + ptrdiff_t(y) * frame->linesize[component.plane]
                                           + ptrdiff_t(x) * component.step;
        }
        return window;
    }

    // The frame at the size of `decoded`: a new reference to it when it has that size, else a smaller copy.
    av::Frame reduced(const AVFrame* frame)
    {
        if (!filled && decoded == QSize(frame->width, frame->height)) return av::Frame(av_frame_clone(frame));
        // Planar 4:2:0 in the frame's own range, so swscale only scales: the quickest way it has.
        const auto format = AVPixelFormat(frame->format) == AV_PIX_FMT_YUVJ420P ? AV_PIX_FMT_YUVJ420P : AV_PIX_FMT_YUV420P;
        av::Frame copy = av::frame();
        copy->format = format;
        copy->width = decoded.width();
        copy->height = decoded.height();
        if (av_frame_get_buffer(copy.get(), 0) < 0 || av_frame_copy_props(copy.get(), frame) < 0) return nullptr;
        copy->pts = frame->pts;
        copy->best_effort_timestamp = frame->best_effort_timestamp;
        const Window window = windowOf(frame);
        reducer.reset(sws_getCachedContext(reducer.release(), window.size.width(), window.size.height(), AVPixelFormat(frame->format),
                                           copy->width, copy->height, format, SWS_BILINEAR, nullptr,
                                           nullptr, nullptr));
        if (!reducer) return nullptr;
        sws_scale(reducer.get(), window.data, window.linesize, 0, window.size.height(), copy->data, copy->linesize);
        return copy;
    }

    // Whether a frame at `time` would be the first to go, the kept bytes being full.
    bool farthestOfAll(int64_t time) const
    {
        if (keptBytes < keptBudget || kept.empty()) return false;
        return apart(time, playhead) >= std::max(apart(kept.begin()->first, playhead), apart(kept.rbegin()->first, playhead));
    }

    // Keeps the frame just shown, letting the kept frames farthest from the playhead go beyond the budget.
    void keep()
    {
        const int64_t time = ptsOf(shown.get());
        if (keptBudget == 0 || kept.count(time) || farthestOfAll(time)) return;
        av::Frame copy = reduced(shown.get());
        if (!copy) return;
        keptBytes += bytesOf(copy.get());
        kept.emplace(time, Kept{std::move(copy)});
        trim();
    }

    // Lets the kept frames farthest from the playhead go until the rest fit the budget.
    void trim()
    {
        while (keptBytes > keptBudget && !kept.empty()) {
            const auto farthest = apart(kept.begin()->first, playhead) >= apart(kept.rbegin()->first, playhead)
                ? kept.begin()
                : std::prev(kept.end());
            keptBytes -= bytesOf(farthest->second.frame.get());
            kept.erase(farthest);
        }
    }

    // Records that the frame at `next` was decoded right after `shown`.
    void follow(int64_t next)
    {
        if (!hasShown) return;
        const auto found = kept.find(ptsOf(shown.get()));
        if (found != kept.end()) found->second.next = next;
    }

    // The kept frame shown at `target`: the last one at or before it, when the frame after it is known to
    // come later.
    const AVFrame* keptAt(int64_t target) const
    {
        auto after = kept.upper_bound(target);
        if (after == kept.begin()) return nullptr;
        const Kept& before = std::prev(after)->second;
        if (before.next == AV_NOPTS_VALUE || before.next <= target) return nullptr;
        return before.frame.get();
    }

    // Whether the frames from the one kept at `from` up to `to` are all kept, one after the other.
    bool keptThrough(int64_t from, int64_t to) const
    {
        for (auto at = kept.find(from); at != kept.end(); at = kept.find(at->second.next)) {
            if (at->second.next == AV_NOPTS_VALUE || at->second.next <= at->first) return false;
            if (at->second.next >= to) return true;
        }
        return false;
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
    }

    // The next decoded frame into `ahead`; false at the end of the stream.
    bool decodeNext(const std::function<void()>& checkCancelled)
    {
        for (;;) {
            const int received = avcodec_receive_frame(decoder.get(), ahead.get());
            if (received >= 0) {
                hasAhead = true;
                follow(ptsOf(ahead.get()));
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
        const auto after = kept.lower_bound(target);
        if (after != kept.end()) consider(after->second.frame.get());
        if (after != kept.begin()) consider(std::prev(after)->second.frame.get());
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

    // Positions the decoder on the frame shown at `target`, unless `fromKept` and a kept frame answers it.
    void position(int64_t target, const std::function<void()>& checkCancelled, const std::function<void(Frame)>& nearby,
                  bool fromKept = true)
    {
        playhead = target;
        picked = fromKept ? keptAt(target) : nullptr;
        if (picked) return;
        decodeTo(target, checkCancelled, nearby);
        picked = shown.get();
        if (!hasShown) throw PlatformError(QStringLiteral("Could not read a frame of the video %1.").arg(asset.path()));
    }

    // Decodes up to the frame shown at `target`, into `shown`, keeping the frames on the way.
    void decodeTo(int64_t target, const std::function<void()>& checkCancelled, const std::function<void(Frame)>& nearby)
    {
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
            if (!decodeNext(checkCancelled)) {
                follow(INT64_MAX);
                break;
            }
        }
    }

    // Keeps the frames from the keyframe at `from` up to the one at `to`, unless they are kept already or the
    // nearest one missing would be the first to go.
    void keepGroup(int64_t from, int64_t to, const std::function<void()>& checkCancelled)
    {
        const auto first = kept.lower_bound(from);
        int64_t missing = std::clamp(playhead, from, to - 1);
        if (first != kept.end() && first->first < to && keptThrough(first->first, to)) {
            if (first->second.frame->key_frame) return;
            missing = first->first - 1; // the frames before the first one kept, nearest the playhead
        }
        if (farthestOfAll(missing)) return;
        decodeTo(to - 1, checkCancelled, {});
    }

    void keepAround(int64_t target, const std::function<void()>& checkCancelled)
    {
        playhead = target;
        if (keptBudget == 0) return;
        const std::optional<int64_t> start = keyframeBefore(target);
        if (!start) return;
        const int after = av_index_search_timestamp(stream, target == INT64_MAX ? target : target + 1, 0);
        const AVIndexEntry* next = after >= 0 ? avformat_index_get_entry(stream, after) : nullptr;
        keepGroup(*start, next ? next->timestamp : INT64_MAX, checkCancelled);
        const std::optional<int64_t> before = *start > INT64_MIN ? keyframeBefore(*start - 1) : std::nullopt;
        if (before && *before < *start) keepGroup(*before, *start, checkCancelled);
    }

    void resize(QSize upright, bool fill)
    {
        if (upright == output && fill == filled) return;
        output = upright;
        filled = fill;
        const bool sideways = std::abs(track.transform.m11()) < 0.5;
        decoded = sideways ? upright.transposed() : upright;
        forget();
        converted = QImage();
        convertedPts = AV_NOPTS_VALUE;
    }

    QImage convert()
    {
        const AVFrame* frame = picked;
        if (convertedPts == ptsOf(frame) && !converted.isNull()) return converted;
        const Window window = windowOf(frame);
        scaler.reset(sws_getCachedContext(scaler.release(), window.size.width(), window.size.height(), AVPixelFormat(frame->format),
                                          decoded.width(), decoded.height(), AV_PIX_FMT_BGRA,
                                          decoded == window.size ? SWS_POINT : SWS_AREA, nullptr, nullptr, nullptr));
        if (!scaler) av::fail(AVERROR(EINVAL), QStringLiteral("convert a frame of the video %1").arg(asset.path()));
        const int* coefficients = sws_getCoefficients(av::colorspaceOf(frame));
        const int full = frame->color_range == AVCOL_RANGE_JPEG ? 1 : 0;
        sws_setColorspaceDetails(scaler.get(), coefficients, full, coefficients, 1, 0, 1 << 16, 1 << 16);
        // Filled whole by swscale: no clearing, no copy.
        QImage image = av::scalerPicture(decoded);
        uint8_t* planes[1] = {image.bits()};
        const int strides[1] = {int(image.bytesPerLine())};
        sws_scale(scaler.get(), window.data, window.linesize, 0, window.size.height(), planes, strides);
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
    setMaximumSize(maximumSize);
}

FrameSource::~FrameSource() = default;

void FrameSource::setMaximumSize(QSize maximumSize)
{
    State& s = *state_;
    QSize upright = s.asset.uprightSize();
    if (maximumSize.isValid() && !maximumSize.isEmpty()
        && (upright.width() > maximumSize.width() || upright.height() > maximumSize.height())) {
        upright = upright.scaled(maximumSize, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    }
    s.resize(upright, false);
}

void FrameSource::setFilledSize(QSize size)
{
    state_->resize(size.expandedTo(QSize(1, 1)), true);
}

void FrameSource::setKeptBytes(size_t bytes)
{
    state_->keptBudget = bytes;
    state_->trim();
}

size_t FrameSource::keptBytes() const
{
    return state_->keptBytes;
}

void FrameSource::keepAround(const Time& time, const std::function<void()>& checkCancelled)
{
    State& s = *state_;
    s.keepAround(s.targetOf(time), checkCancelled);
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
    // The decoder's own frame, never a smaller kept copy.
    s.position(s.targetOf(time), checkCancelled, {}, false);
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
