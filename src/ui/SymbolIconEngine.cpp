/*
 * Serves an icon's drawing recoloured for the mode it is shown in. Both paint and pixmap go
 * through scaledPixmap, which fetches the drawing and fills its shape with the result of colour().
 * The wrapped icon supplies shape and sizes, while the colour is taken from the application
 * palette at each rendering, so a new rendering follows a changed palette.
 */
#include "ui/SymbolIconEngine.h"

#include "ui/Theme.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPalette>

namespace vesk {

SymbolIconEngine::SymbolIconEngine(QIcon drawing, Tint tint)
    : drawing_(std::move(drawing))
    , tint_(tint)
{
}

QColor SymbolIconEngine::colour(QIcon::Mode mode) const
{
    const QPalette palette = QGuiApplication::palette();
    // The destructive tint stays red in selected and active modes too; a disabled icon keeps the
    // hue at 40% alpha.
    if (tint_ == Tint::destructive) {
        const QColor red = Theme::destructive(Theme::schemeOf(palette));
        return mode == QIcon::Disabled ? Theme::withAlpha(red, 0.4) : red;
    }
    switch (mode) {
    case QIcon::Disabled:
        return palette.color(QPalette::Disabled, QPalette::ButtonText);
    case QIcon::Selected:
        return palette.color(QPalette::Active, QPalette::HighlightedText);
    case QIcon::Normal:
    case QIcon::Active:
        break;
    }
    return palette.color(QPalette::Active, QPalette::ButtonText);
}

QPixmap SymbolIconEngine::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state)
{
    return scaledPixmap(size, mode, state, 1);
}

QPixmap SymbolIconEngine::scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale)
{
    // The drawing is requested as Normal whatever the mode, so Qt's own disabled or selected
    // effect is not added to the tint.
    QPixmap result = drawing_.pixmap(size, scale, QIcon::Normal, state);
    if (result.isNull()) return result;
    QPainter painter(&result);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    // The painter works in logical units: a pixmap of 28 pixels at ratio 2 is covered by a
    // rectangle of 14.
    painter.fillRect(QRectF(QPointF(), QSizeF(result.size()) / result.devicePixelRatio()), colour(mode));
    return result;
}

void SymbolIconEngine::paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state)
{
    // Rendering at the device's own ratio keeps the symbol sharp on high-density screens.
    const qreal scale = painter->device() ? painter->device()->devicePixelRatioF() : 1;
    painter->drawPixmap(rect, scaledPixmap(rect.size(), mode, state, scale));
}

// The mode changes the colour and not the shape, so it plays no part in the size.
QSize SymbolIconEngine::actualSize(const QSize& size, QIcon::Mode, QIcon::State state)
{
    return drawing_.actualSize(size, QIcon::Normal, state);
}

QList<QSize> SymbolIconEngine::availableSizes(QIcon::Mode, QIcon::State state)
{
    return drawing_.availableSizes(QIcon::Normal, state);
}

bool SymbolIconEngine::isNull()
{
    return drawing_.isNull();
}

QIconEngine* SymbolIconEngine::clone() const
{
    return new SymbolIconEngine(drawing_, tint_);
}

QString SymbolIconEngine::key() const
{
    return QStringLiteral("vesk.symbol");
}

} // namespace vesk
