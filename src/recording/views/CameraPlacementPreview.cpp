/*
 * Draws a miniature video frame with the camera tile in its place, and supplies the wording and
 * percentages that describe the same options. setOptions stores the options, renews the accessible
 * name and schedules a repaint; paintEvent then works out the geometry afresh through screenBox
 * and tileRect, so no computed rectangle can go stale. The label and percent helpers are static,
 * which lets the settings section use them without a widget.
 */
#include "recording/views/CameraPlacementPreview.h"

#include "ui/Symbols.h"
#include "ui/Theme.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace vesk {

namespace {

constexpr double placementWidth = 216;
constexpr double placementHeight = 120;

void fillRounded(QPainter& painter, const QRectF& rect, double radius, const QColor& colour)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    painter.fillPath(path, colour);
}

} // namespace

CameraPlacementPreview::CameraPlacementPreview(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("cameraPlacement"));
    setFixedHeight(int(placementHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(accessibleText(options_));
}

QSize CameraPlacementPreview::sizeHint() const
{
    return QSize(int(placementWidth), int(placementHeight));
}

void CameraPlacementPreview::setOptions(const CameraOverlayOptions& options)
{
    options_ = options;
    setAccessibleName(accessibleText(options_));
    update();
}

int CameraPlacementPreview::sizePercent(double size)
{
    double used = 26;
    // Non-finite sizes, infinities included, keep the default of 26. Finite ones are held to 15 to
    // 45, so 0.9 gives 45 and -1 gives 15.
    if (std::isfinite(size)) used = size < 0.15 ? 15 : std::min(size, 0.45) * 100;
    // A hair above the product so that 0.29 × 100 (28.999…) still reads 29; values like 0.155 still truncate.
    return int(std::trunc(used + 1e-9));
}

QString CameraPlacementPreview::positionLabel(CameraPosition position)
{
    switch (position) {
    case CameraPosition::topLeft:
        return QStringLiteral("Top left");
    case CameraPosition::topRight:
        return QStringLiteral("Top right");
    case CameraPosition::bottomLeft:
        return QStringLiteral("Bottom left");
    case CameraPosition::bottomRight:
        return QStringLiteral("Bottom right");
    }
    // Reached only by a value outside the four enumerators, such as one cast from an integer.
    return {};
}

QString CameraPlacementPreview::shapeLabel(CameraShape shape)
{
    return shape == CameraShape::circle ? QStringLiteral("Circle") : QStringLiteral("Rounded square");
}

QString CameraPlacementPreview::accessibleText(const CameraOverlayOptions& options)
{
    return QStringLiteral("Camera appears at %1, %2 percent of the shorter video edge")
        .arg(positionLabel(options.position).toLower())
        .arg(sizePercent(options.size));
}

QRectF CameraPlacementPreview::screenBox() const
{
    // A wider widget centres the box: at 300 wide it starts at x = 42. A narrower one shrinks the
    // box's width while its height stays 120.
    const double w = std::min(double(width()), placementWidth);
    return QRectF((width() - w) / 2, 0, w, placementHeight);
}

QRectF CameraPlacementPreview::tileRect() const
{
    const QRectF box = screenBox();
    // The options place the tile from the box's size alone, so the result still has to be moved to
    // the box's origin in the widget.
    return options_.topLeftRect(box.size()).translated(box.topLeft());
}

void CameraPlacementPreview::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = screenBox();
    fillRounded(painter, box, 9, Theme::canvas(Theme::schemeOf(this)));
    const QColor secondary = palette().color(QPalette::PlaceholderText);
    fillRounded(painter, QRectF(box.left() + 14, box.top() + 14, 100, 6), 2, Theme::withAlpha(secondary, 0.15));
    fillRounded(painter, QRectF(box.left() + 14, box.top() + 26, 72, 6), 2, Theme::withAlpha(secondary, 0.10));

    const QRectF tile = tileRect();
    if (tile.width() <= 0) return;
    fillRounded(painter, tile, cornerRadius(options_.shape, tile.width()), Theme::mint());
    // A fifth of the tile's width is trimmed from each side: a tile 30 wide leaves 18 for the
    // symbol.
    const QRectF symbol = tile.adjusted(tile.width() * 0.2, tile.width() * 0.2, -tile.width() * 0.2, -tile.width() * 0.2);
    const int side = std::max(1, int(std::floor(std::min(symbol.width(), symbol.height()))));
    const QPixmap person = Symbols::pixmap(QStringLiteral("person.fill"), side, Theme::ink(), devicePixelRatioF());
    QRectF target(QPointF(0, 0), QSizeF(side, side));
    target.moveCenter(symbol.center());
    painter.drawPixmap(target, person, QRectF(person.rect()));
}

} // namespace vesk
