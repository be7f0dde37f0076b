#pragma once

#include "styles/SavedCaptureStyle.h"

#include <QImage>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

namespace vesk {

class CaptureStyles;

// The picture of one saved-style tile: the style's thumbnail from the repository, letterboxed 3 points inside
// a rounded card, or the "photo" symbol until one is there or when none can be drawn. The thumbnail is
// fetched while the tile is shown, and again whenever any field of the style changes; the old picture stays
// until the new one arrives.
class CaptureStylePreview : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal cornerRadius = 7;

    CaptureStylePreview(SavedCaptureStyle style, CaptureStyles& styles, QWidget* parent = nullptr);

    const SavedCaptureStyle& savedStyle() const { return style_; }
    void setSavedStyle(const SavedCaptureStyle& style);

    const std::optional<QImage>& image() const { return image_; }
    // Where the thumbnail is drawn in the current size: scaled to fit, aspect kept, 3 points inside.
    QRectF pictureRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void startFetch();
    QCoro::Task<> fetch(int generation);

    SavedCaptureStyle style_;
    CaptureStyles& styles_;
    std::optional<QImage> image_;
    // Raised by every start and stop, so a late thumbnail of an earlier run is dropped.
    int generation_ = 0;
};

} // namespace vesk
