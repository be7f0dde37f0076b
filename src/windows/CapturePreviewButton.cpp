/*
 * Paints the top of a card from two pieces of state: whether the record is a video, and its
 * thumbnail. The thumbnail is kept both at its source size, from which the drawing rectangle is
 * computed, and as a pixmap fitted to the screen's pixels. The pixmap acts as a cache: the caller
 * can supply it, and painting rebuilds it whenever its size no longer matches the rectangle.
 */
#include "windows/CapturePreviewButton.h"

#include "ui/Symbols.h"
#include "ui/Theme.h"

#include <QPainter>
#include <QPainterPath>

namespace vesk {

namespace {

constexpr int previewCornerRadius = 12;
constexpr int placeholderSymbolPixels = 28;
constexpr int playSymbolPixels = 15;
constexpr int playBadgePadding = 15;
// Between the star and a picture that passes beside it.
constexpr int starGap = 4;

} // namespace

CapturePreviewButton::CapturePreviewButton(QWidget* parent)
    : QAbstractButton(parent)
{
    setFixedHeight(previewHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    // The property names the symbol of the current kind and is kept in step by setVideo();
    // painting goes by video_ instead.
    setProperty("vesk.symbol", QStringLiteral("photo"));
}

void CapturePreviewButton::setVideo(bool video)
{
    if (video_ == video) return;
    video_ = video;
    setProperty("vesk.symbol", video ? QStringLiteral("video") : QStringLiteral("photo"));
    update();
}

void CapturePreviewButton::setThumbnail(const QImage& thumbnail, const QImage& fitted)
{
    thumbnail_ = thumbnail;
    // An empty pixmap matches no target size, so the next paint scales the thumbnail itself.
    fitted_ = fitted.isNull() ? QPixmap() : QPixmap::fromImage(fitted);
    fitted_.setDevicePixelRatio(devicePixelRatioF());
    update();
}

QRect CapturePreviewButton::thumbnailRect() const
{
    return thumbnail_.isNull() ? QRect() : fittedRect(thumbnail_.size());
}

// Fits the picture with the normal inset first and again with wider sides only if it would touch
// the star's corner. In a button 300 wide, a 1600x900 picture first becomes 227x128 and spans x 36
// to 263, past the star's edge at 260; the second fit makes it 220x123, ending at 260. A 600x800
// picture, 96 wide, keeps its first fit.
QRect CapturePreviewButton::fittedRect(QSize pictureSize) const
{
    const auto fit = [&](int side) {
        const QRect room = rect().adjusted(side, thumbnailInset, -side, -thumbnailInset);
        const QSize fitted = pictureSize.scaled(room.size(), Qt::KeepAspectRatio);
        return QRect(room.x() + (room.width() - fitted.width()) / 2, room.y() + (room.height() - fitted.height()) / 2,
                     fitted.width(), fitted.height());
    };
    const QRect fitted = fit(thumbnailInset);
    const QRect star(width() - starCorner - starGap, 0, starCorner + starGap, starCorner + starGap);
    return fitted.intersects(star) ? fit(starCorner + starGap) : fitted;
}

QSize CapturePreviewButton::sizeHint() const
{
    return {220, previewHeight};
}

void CapturePreviewButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = Theme::schemeOf(this);
    // The fill takes the card's rounded top corners; its bottom edge meets the text area squarely. The
    // thumbnail's inset keeps it clear of the corners, so nothing needs clipping.
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0, 0, 0, previewCornerRadius), previewCornerRadius,
                         previewCornerRadius);
    painter.fillPath(shape, Theme::canvas(scheme)); // what lies below the button is not painted
    if (!thumbnail_.isNull()) {
        // Scaled once per size, not on every paint of a scrolling grid.
        const QRect target = thumbnailRect();
        // The rectangle is in logical units and the pixmap in device pixels: at ratio 2, 227x128
        // needs 454x256. A resized card or a screen of another ratio therefore fails the size
        // check and is scaled anew.
        const QSize pixels = target.size() * devicePixelRatioF();
        if (fitted_.size() != pixels) {
            // The target already has the picture's proportions, rounded to whole units. Keeping
            // the aspect again could miss the exact size, and the check above would then fail on
            // every paint.
            fitted_ = QPixmap::fromImage(thumbnail_.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
            fitted_.setDevicePixelRatio(devicePixelRatioF());
        }
        painter.drawPixmap(target.topLeft(), fitted_);
    } else {
        const QPixmap symbol = Symbols::pixmap(video_ ? QStringLiteral("video") : QStringLiteral("photo"),
                                               placeholderSymbolPixels, palette().color(QPalette::PlaceholderText),
                                               devicePixelRatioF());
        const QSize size = symbol.deviceIndependentSize().toSize();
        painter.drawPixmap(QRect(rect().center() - QPoint(size.width() / 2, size.height() / 2), size), symbol);
    }
    // The badge goes over the thumbnail and the placeholder symbol alike, so it is painted last.
    if (video_) {
        const int diameter = playSymbolPixels + 2 * playBadgePadding;
        const QRect badge(rect().center() - QPoint(diameter / 2, diameter / 2), QSize(diameter, diameter));
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, qRound(0.55 * 255)));
        painter.drawEllipse(badge);
        const QPixmap play = Symbols::pixmap(QStringLiteral("play.fill"), playSymbolPixels, Qt::white, devicePixelRatioF());
        const QSize size = play.deviceIndependentSize().toSize();
        painter.drawPixmap(QRect(badge.center() - QPoint(size.width() / 2, size.height() / 2) + QPoint(1, 1), size), play);
    }
}

} // namespace vesk
