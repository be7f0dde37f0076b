#pragma once

#include "editor/document/AnnotationGuideIndex.h"

#include <QList>
#include <QRectF>

class QPainter;

namespace vesk {

// Draws the guides a snapping query returned over the image on the canvas: a pink line with a dark halo
// that overshoots its span by 7 points and ends in short ticks.
namespace AnnotationGuideDrawing {

// `imageRect` is where the image lies in the view (y downwards); `scale` is view points per image pixel.
void draw(QPainter& painter, const QList<AnnotationGuideIndex::Guide>& guides, const QRectF& imageRect, double scale);

} // namespace AnnotationGuideDrawing

} // namespace vesk
