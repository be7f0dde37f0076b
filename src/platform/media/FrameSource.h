#pragma once

#include "platform/media/Asset.h"

#include <QImage>

#include <functional>
#include <memory>
#include <vector>

struct AVFrame;

namespace vesk::media {

// The pictures of a video's first video track at exact times: the frame shown at a time, turned upright by
// the display matrix and scaled while it is converted. Later times decode forward from the frame before;
// earlier ones, or times past the next keyframe, seek. One thread at a time; `checkCancelled` is called
// before each packet and may throw to stop the work.
class FrameSource {
public:
    struct Frame {
        QImage image;
        // Presentation time of the frame on the file's timeline.
        Time time;
    };

    // Pictures fit inside `maximumSize` keeping their proportions, never enlarged; an empty size keeps
    // the upright size. Throws PlatformError when the file cannot be read or holds no video.
    explicit FrameSource(const Asset& asset, QSize maximumSize = {});
    ~FrameSource();
    FrameSource(const FrameSource&) = delete;
    FrameSource& operator=(const FrameSource&) = delete;

    // The last frame that starts at or before `time`; the first frame for earlier times, the last one for
    // times past the end. When many frames must be decoded to reach it, `nearby` first gets the decoded
    // frame nearest to `time` (one kept, or the keyframe the decoding starts from), so the caller can show
    // something close at once; only a frame nearer to `time` than the one it was last given.
    Frame frame(const Time& time, const std::function<void()>& checkCancelled = {},
                const std::function<void(Frame)>& nearby = {});
    // The same frame as the decoder made it, before it is turned or scaled: a new reference to it, for the
    // writer to take as it is.
    std::shared_ptr<const AVFrame> decoded(const Time& time, const std::function<void()>& checkCancelled = {});
    // The frames at several times, taken in increasing time order so the file is decoded once.
    std::vector<Frame> frames(const std::vector<Time>& times, const std::function<void()>& checkCancelled = {});

    // Keeps up to `bytes` of decoded frames, at the size of the pictures this source gives, nearest the latest
    // time asked first: times among them are answered without seeking or decoding, in either direction and
    // across keyframes. None by default: sources that only move forward gain nothing from it.
    void setKeptBytes(size_t bytes);
    size_t keptBytes() const;
    // Decodes and keeps the frames of the group of pictures holding `time` and of the group before it, so that
    // scrubbing near `time`, also back across the keyframe, needs no decoding. Returns once they are kept or
    // the kept bytes are full of frames nearer to `time`; a call stopped by `checkCancelled` goes on where it
    // stopped when called again.
    void keepAround(const Time& time, const std::function<void()>& checkCancelled = {});

    // Pictures fit inside `maximumSize` from now on, as in the constructor; kept frames of another size go.
    void setMaximumSize(QSize maximumSize);
    // Pictures of exactly `size` from now on, as they show where they fill a place of that size: the middle
    // of the upright picture in `size`'s proportions, its longer side cut equally at both ends, scaled to it.
    void setFilledSize(QSize size);
    // Size of the pictures this source gives.
    QSize outputSize() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace vesk::media
