#pragma once

#include <QAbstractButton>
#include <QImage>
#include <QPixmap>

namespace vesk {

// The open button that fills the top of a capture card: the capture's thumbnail fitted inside an 18-point
// inset on the canvas colour, or the kind's symbol while there is none, and a play badge on recordings.
class CapturePreviewButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int previewHeight = 164;
    static constexpr int thumbnailInset = 18;
    // The square in the top-trailing corner that the favourite star takes, its padding included.
    static constexpr int starCorner = 36;

    explicit CapturePreviewButton(QWidget* parent = nullptr);

    void setVideo(bool video);
    bool isVideo() const { return video_; }
    // The thumbnail, with the picture already fitted to the button's pixels when the caller made it off the
    // main thread; without it, the first paint scales the thumbnail itself.
    void setThumbnail(const QImage& thumbnail, const QImage& fitted = {});
    const QImage& thumbnail() const { return thumbnail_; }
    // The rectangle the thumbnail is drawn in.
    QRect thumbnailRect() const;
    // The rectangle a picture of that size is drawn in: a picture wide enough to reach under the star
    // narrows, still centred, to pass beside it.
    QRect fittedRect(QSize pictureSize) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool video_ = false;
    QImage thumbnail_;
    QPixmap fitted_;
};

} // namespace vesk
