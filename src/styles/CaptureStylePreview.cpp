/*
 * Shows a saved style's thumbnail on a rounded card, or a photo symbol while there is no picture.
 * Showing the widget, or changing its style while visible, starts an asynchronous fetch, whose
 * result is kept only if no later fetch or hide has raised generation_ in the meantime.
 */
#include "styles/CaptureStylePreview.h"

#include "styles/CaptureStyleRepository.h"
#include "styles/CaptureStyles.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace vesk {

CaptureStylePreview::CaptureStylePreview(SavedCaptureStyle style, CaptureStyles& styles, QWidget* parent)
    : QWidget(parent)
    , style_(std::move(style))
    , styles_(styles)
{
    setAttribute(Qt::WA_TransparentForMouseEvents); // clicks go to the tile
}

void CaptureStylePreview::setSavedStyle(const SavedCaptureStyle& style)
{
    if (style == style_) return;
    style_ = style;
    // A hidden preview only stores the style, as showEvent() fetches it later.
    if (isVisible()) startFetch();
}

void CaptureStylePreview::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    startFetch();
}

void CaptureStylePreview::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    ++generation_;
}

void CaptureStylePreview::startFetch()
{
    fetch(++generation_);
}

QCoro::Task<> CaptureStylePreview::fetch(int generation)
{
    QPointer<CaptureStylePreview> self(this);
    std::optional<QImage> thumbnail;
    try {
        QCoro::Task<std::optional<QImage>> drawing = styles_.repository().thumbnail(style_.id);
        thumbnail = co_await std::move(drawing);
    } catch (...) {
        // A style that cannot be drawn shows the placeholder; the tile reports nothing.
    }
    // If fetch 4 ends after fetch 5 has begun, its picture is dropped. A failed current fetch goes
    // on with an empty thumbnail, which replaces the former picture.
    if (!self || generation != generation_) co_return;
    image_ = std::move(thumbnail);
    update();
}

QRectF CaptureStylePreview::pictureRect() const
{
    if (!image_ || image_->isNull()) return {};
    // In a 106 by 76 widget the area is 100 by 70; a 400 by 200 image is scaled to 100 by 50 and
    // starts at (3, 13).
    const QRectF area = QRectF(rect()).adjusted(3, 3, -3, -3);
    QSizeF size = QSizeF(image_->size()).scaled(area.size(), Qt::KeepAspectRatio);
    return QRectF(area.center() - QPointF(size.width() / 2, size.height() / 2), size);
}

void CaptureStylePreview::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const ColorScheme scheme = Theme::schemeOf(this);
    // The inset is half the width of the 0.5 border pen, so the stroke stays inside the widget.
    const QRectF card = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
    QPainterPath shape;
    shape.addRoundedRect(card, cornerRadius, cornerRadius);
    painter.fillPath(shape, Theme::card(scheme));

    painter.save();
    painter.setClipPath(shape);
    if (image_ && !image_->isNull()) {
        painter.drawImage(pictureRect(), *image_);
    } else {
        const int side = 22;
        const QColor tertiary = Theme::withAlpha(palette().color(QPalette::WindowText), 0.3);
        const QPixmap symbol = Symbols::pixmap(QStringLiteral("photo"), side, tertiary, devicePixelRatioF());
        painter.drawPixmap(QRectF(QPointF(width() - side, height() - side) / 2, QSizeF(side, side)), symbol, symbol.rect());
    }
    // Lifts the clip before the border is drawn, which would otherwise lose the outer half of its
    // stroke.
    painter.restore();

    painter.setPen(QPen(Theme::border(scheme), 0.5));
    painter.drawPath(shape);
}

} // namespace vesk
