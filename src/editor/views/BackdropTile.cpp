/*
 * Paints a backdrop choice as a rounded swatch with a caption and reports clicks without changing
 * its own checked state. The backdrop's name alone selects the swatch, so a name added elsewhere
 * needs a branch here to get its own look. Painting goes from the clipped swatch to the border and
 * then the caption, and the size hint reserves height from the same constants that the painting
 * uses.
 */
#include "editor/views/BackdropTile.h"

#include "editor/views/EditorViewState.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace vesk {

namespace {

constexpr int tileCaptionGap = 6;
constexpr int tileCaptionPixels = 10;
constexpr qreal tileCornerRadius = 7;
constexpr int tileSymbolSize = 16;

// Looks the colour up by name in the editor's palette, for the given scheme; an unknown name gives
// an invalid QColor.
QColor paletteColour(const QString& name, ColorScheme scheme)
{
    for (const EditorViewState::PaletteColor& colour : EditorViewState::palette()) {
        if (colour.name == name) {
            const Ink& ink = colour.ink(scheme);
            return QColor::fromRgbF(float(ink.r), float(ink.g), float(ink.b), float(ink.a));
        }
    }
    return {};
}

// The hint and the painting both take their font from here, so the measured caption height matches
// the drawn one.
QFont captionFont(const QFont& base)
{
    QFont font = base;
    font.setPixelSize(tileCaptionPixels);
    return font;
}

// The swatch of a backdrop, without a border.
void drawBackdropSwatch(QPainter& painter, const QRectF& rect, const QString& name, const QWidget* widget)
{
    const ColorScheme scheme = Theme::schemeOf(widget);
    // Runs from the top left to the bottom right corner. It holds the rectangle by reference, so
    // it may only be used within this call.
    const auto diagonal = [&rect](const QColor& from, const QColor& to) {
        QLinearGradient gradient(rect.topLeft(), rect.bottomRight());
        gradient.setColorAt(0, from);
        gradient.setColorAt(1, to);
        return QBrush(gradient);
    };
    const QColor secondary = widget->palette().color(QPalette::PlaceholderText);
    QString symbol;
    if (name == QLatin1String("Mint")) {
        painter.fillRect(rect, diagonal(QColor::fromRgbF(0.17f, 0.40f, 0.34f), QColor::fromRgbF(0.64f, 0.96f, 0.77f)));
    } else if (name == QLatin1String("Midnight")) {
        painter.fillRect(rect, diagonal(QColor::fromRgbF(0.10f, 0.13f, 0.20f), QColor::fromRgbF(0.24f, 0.30f, 0.42f)));
    } else if (name == QLatin1String("Sunset")) {
        painter.fillRect(rect, diagonal(paletteColour(QStringLiteral("Orange"), scheme), paletteColour(QStringLiteral("Purple"), scheme)));
    } else if (name == QLatin1String("Paper")) {
        painter.fillRect(rect, diagonal(QColor::fromRgbF(0.95f, 0.95f, 0.95f), QColor::fromRgbF(0.86f, 0.86f, 0.86f)));
    } else if (name == QLatin1String("Transparent")) {
        painter.fillRect(rect, Theme::withAlpha(widget->palette().color(QPalette::WindowText), 0.08));
        symbol = QStringLiteral("square.dashed");
    } else {
        // Reached by "None" and by any name without a branch above: a plain card with a symbol.
        painter.fillRect(rect, Theme::card(scheme));
        symbol = QStringLiteral("nosign");
    }
    if (!symbol.isEmpty()) {
        const QPixmap picture = Symbols::pixmap(symbol, tileSymbolSize, secondary, widget->devicePixelRatioF());
        // Half the symbol size is subtracted from the centre, so the symbol's middle lands on the
        // middle of the swatch.
        const QPointF corner = rect.center() - QPointF(tileSymbolSize, tileSymbolSize) / 2;
        painter.drawPixmap(corner, picture);
    }
}

} // namespace

BackdropTile::BackdropTile(const QString& name, QWidget* parent)
    : QAbstractButton(parent)
    , name_(name)
{
    // QAbstractButton ignores setChecked unless the button is checkable, so this is needed even
    // though clicks do not toggle the tile.
    setCheckable(true);
    setText(caption());
    setAccessibleName(name + QStringLiteral(" background"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

QString BackdropTile::caption() const
{
    return name_ == QLatin1String("None") ? QStringLiteral("Original") : name_;
}

QSize BackdropTile::sizeHint() const
{
    // The height is 43 for the swatch, 6 for the gap and the height of the caption font.
    return QSize(64, swatchHeight + tileCaptionGap + QFontMetrics(captionFont(font())).height());
}

QSize BackdropTile::minimumSizeHint() const
{
    // A small minimum width lets the columns of a grid shrink well below the preferred 64, while
    // the height stays fixed.
    return QSize(10, sizeHint().height());
}

// QAbstractButton calls this on a click to toggle a checkable button; the empty body suppresses
// that, while clicked is still emitted.
void BackdropTile::nextCheckState()
{
    // The document decides which tile is chosen; the next refresh shows it.
}

void BackdropTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = Theme::schemeOf(this);
    const QRectF swatch(0, 0, width(), swatchHeight);
    QPainterPath shape;
    shape.addRoundedRect(swatch, tileCornerRadius, tileCornerRadius);
    // The clip is confined to the swatch, because left in place it would cut off the caption
    // below.
    painter.save();
    painter.setClipPath(shape);
    drawBackdropSwatch(painter, swatch, name_, this);
    painter.restore();

    // The border lies inside the swatch's outline.
    const qreal line = isChecked() ? 2 : 0.5;
    // A stroke is centred on its path, so the path moves in by half the line width and the radius
    // shrinks equally. The chosen 2 px line gives an inset of 1 and a radius of 6, the 0.5 px line
    // an inset of 0.25 and a radius of 6.75.
    const QRectF inner = swatch.adjusted(line / 2, line / 2, -line / 2, -line / 2);
    QPainterPath border;
    border.addRoundedRect(inner, tileCornerRadius - line / 2, tileCornerRadius - line / 2);
    painter.strokePath(border, QPen(isChecked() ? Theme::accent(scheme) : Theme::border(scheme), line));

    painter.setFont(captionFont(font()));
    painter.setPen(palette().color(QPalette::PlaceholderText));
    // The caption gets whatever height is left below the swatch and the gap, aligned to its top.
    const QRect captionRect(0, swatchHeight + tileCaptionGap, width(), height() - swatchHeight - tileCaptionGap);
    painter.drawText(captionRect, Qt::AlignHCenter | Qt::AlignTop, caption());
}

} // namespace vesk
