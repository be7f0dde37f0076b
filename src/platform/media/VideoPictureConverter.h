#pragma once

#include <QImage>
#include <QSize>

#include <memory>

struct AVFrame;

namespace vesk::media {

// Turns pictures into what the movie's encoder takes: YUV 4:2:0 at the encoded size in BT.709 limited
// range, an odd side padded by repeating the last column or row, another size scaled. Kept apart from
// the writer so that a recorder converts on one thread while the writer encodes on another. One thread
// at a time.
class VideoPictureConverter {
public:
    struct FrameFreer {
        void operator()(AVFrame* frame) const;
    };
    using Picture = std::unique_ptr<AVFrame, FrameFreer>;

    explicit VideoPictureConverter(QSize encodedSize);
    ~VideoPictureConverter();
    VideoPictureConverter(const VideoPictureConverter&) = delete;
    VideoPictureConverter& operator=(const VideoPictureConverter&) = delete;

    QSize encodedSize() const { return size_; }

    // Throws PlatformError when the picture cannot be converted.
    Picture convert(const QImage& image);

private:
    struct State;
    QSize size_;
    std::unique_ptr<State> state_;
};

} // namespace vesk::media
