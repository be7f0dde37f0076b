#pragma once

#include <QImage>
#include <QWidget>

class QLabel;

namespace vesk {

// One captioned frame of the before/after preview: the caption above the picture, which is fitted into
// the space offered with its aspect kept, on white, in a rounded rectangle.
class ComparisonFrameView : public QWidget {
    Q_OBJECT
public:
    explicit ComparisonFrameView(QWidget* parent = nullptr);

    // "BEFORE" or "AFTER" with its frame.
    void setFrame(const QString& caption, const QImage& frame);
    QString caption() const;
    const QImage& frame() const { return frame_; }

private:
    class Picture;

    QLabel* caption_;
    QWidget* picture_;
    QImage frame_;
};

} // namespace vesk
