#pragma once

#include <QImage>
#include <QPainter>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QString>

#include <optional>

namespace vesk {

// The pixel loupe beside the pointer while an area is selected: up to 15 × 15 display pixels around the
// pointer, enlarged without smoothing, with the pointer's pixel outlined and its coordinates printed.
namespace CaptureMagnifier {

struct Layout {
    QPoint pixel;       // the still's pixel under the pointer
    QRect sample;       // the pixels shown, inside the still
    QRectF panel;       // the dark panel, in view points
    QRectF imageArea;   // where the sample is drawn
    QRectF cell;        // the outlined pointer pixel inside imageArea
    QPointF labelOrigin; // top-left of the coordinates label
    QString label;
};

inline constexpr double panelWidth = 142;
inline constexpr double panelHeight = 165;
inline constexpr double imageSide = 126;

// Where everything goes for a still of imageSize pixels covering bounds, with the pointer at point (view
// points, top-left origin), clear of the controls in `avoid` wherever another corner of the pointer has room.
// None when the inputs are unusable.
std::optional<Layout> layout(QSize imageSize, QPointF point, QRectF bounds, QRectF avoid = {});

// Draws the loupe into the painter (view points); draws nothing when layout() gives none.
void draw(QPainter& painter, const QImage& image, QPointF point, QRectF bounds, QRectF avoid = {});

} // namespace CaptureMagnifier

} // namespace vesk
