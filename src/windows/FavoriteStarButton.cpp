/*
 * Keeps the star's look in step with two flags: setState stores them, mirrors them into dynamic
 * properties, tooltip and accessible name, and schedules a repaint that reads the same flags. A
 * click changes nothing here; the star changes only when setState is called.
 */
#include "windows/FavoriteStarButton.h"

#include "ui/Symbols.h"

#include <QPainter>

namespace vesk {

FavoriteStarButton::FavoriteStarButton(QWidget* parent)
    : QAbstractButton(parent)
{
    setFixedSize(diameter, diameter);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setState(false, false);
}

void FavoriteStarButton::setState(bool favorite, bool hovered)
{
    favorite_ = favorite;
    hovered_ = hovered;
    setProperty("vesk.symbol", favorite ? QStringLiteral("star.fill") : QStringLiteral("star"));
    setProperty("vesk.opacity", shownOpacity());
    const QString label = favorite ? tr("Remove favorite") : tr("Add favorite");
    setToolTip(label);
    setAccessibleName(label);
    update();
}

QSize FavoriteStarButton::sizeHint() const
{
    return {diameter, diameter};
}

void FavoriteStarButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(shownOpacity());
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 128));
    painter.drawEllipse(QRectF(0, 0, diameter, diameter));
    const QPixmap star = Symbols::pixmap(favorite_ ? QStringLiteral("star.fill") : QStringLiteral("star"), 11,
                                         favorite_ ? QColor(Qt::yellow) : QColor(Qt::white), devicePixelRatioF());
    // Centring uses the size in points, not pixels: a 22-pixel star at ratio 2 counts as 11, which
    // leaves (27 - 11) / 2 = 8 points on each side.
    const QSizeF size = star.deviceIndependentSize();
    painter.drawPixmap(QPointF((diameter - size.width()) / 2, (diameter - size.height()) / 2), star);
}

} // namespace vesk
