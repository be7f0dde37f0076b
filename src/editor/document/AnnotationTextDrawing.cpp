/*
 * Paints a text mark by filling its box when the appearance has a fill, then laying the words out
 * afresh inside the margin.
 */
#include "editor/document/AnnotationTextDrawing.h"

#include "editor/document/Annotation.h"
#include "editor/document/AnnotationTextLayout.h"
#include "editor/document/EditorGeometry.h"
#include "editor/document/TextAppearanceLook.h"

#include <QPainter>
#include <QPainterPath>


namespace vesk {

void AnnotationTextDrawing::draw(const Annotation& annotation, QPainter& painter)
{
    const QRectF box = annotation.textBounds();
    // Leaves before the painter's state is saved, so nothing needs restoring.
    if (!EditorGeometry::finite(box)) return;
    const AnnotationTextStyle style = annotation.textStyle.value_or(AnnotationTextStyle{});
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (const auto fill = TextAppearanceLook::fill(style.appearance)) {
        const double radius = TextAppearanceLook::cornerRadius(style.appearance, annotation.fontSize());
        QPainterPath path;
        path.addRoundedRect(box, radius, radius);
        painter.fillPath(path, *fill);
    }
    const double inset = annotation.textInset();
    // The width left here decides the wrapping. It has to match the one used when the box was
    // fitted, or the words could outgrow its height.
    const QRectF words = box.adjusted(inset, inset, -inset, -inset);
    AnnotationTextLayout(annotation.text, annotation.textAttributes(1), words.width()).draw(painter, words.topLeft());
    painter.restore();
}

} // namespace vesk
