/*
 * Shows a caption over a scaled picture. setFrame() stores the image in the view and asks the
 * inner Picture for a repaint; Picture keeps no image of its own and reads the view's frame while
 * painting, so there is a single image to keep current.
 */
#include "editor/views/ComparisonFrameView.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace vesk {

// Paints the frame fitted and centred; the white and the corners belong to the picture's own rectangle.
class ComparisonFrameView::Picture : public QWidget {
public:
    explicit Picture(const ComparisonFrameView* owner, QWidget* parent)
        : QWidget(parent)
        , owner_(owner)
    {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const QImage& frame = owner_->frame();
        if (frame.isNull()) return;
        // Scaling enlarges as well as shrinks: a 1600×900 frame in a 400×400 widget becomes
        // 400×225, and the next line puts its top at (400 − 225) / 2 = 87.5.
        const QSizeF fitted = QSizeF(frame.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
        const QRectF target(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        QPainterPath rounded;
        rounded.addRoundedRect(target, 8, 8);
        // The clip must be set before the two drawing calls, or the white and the image would keep
        // square corners. The white shows wherever the image is transparent.
        painter.setClipPath(rounded);
        painter.fillRect(target, Qt::white);
        painter.drawImage(target, frame);
    }

private:
    const ComparisonFrameView* owner_;
};

ComparisonFrameView::ComparisonFrameView(QWidget* parent)
    : QWidget(parent)
    , caption_(new QLabel(this))
    , picture_(new Picture(this, this))
{
    caption_->setTextFormat(Qt::PlainText);
    caption_->setForegroundRole(QPalette::PlaceholderText);
    QFont font = caption_->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    font.setWeight(QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    caption_->setFont(font);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(caption_, 0, Qt::AlignLeft);
    layout->addWidget(picture_, 1);
}

void ComparisonFrameView::setFrame(const QString& caption, const QImage& frame)
{
    caption_->setText(caption);
    // Stored before update(), which only schedules the paint that reads it.
    frame_ = frame;
    // "BEFORE" reads "Before comparison frame".
    picture_->setAccessibleName(caption.left(1) + caption.mid(1).toLower() + QStringLiteral(" comparison frame"));
    picture_->update();
}

QString ComparisonFrameView::caption() const
{
    return caption_->text();
}

} // namespace vesk
