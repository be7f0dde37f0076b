#pragma once

#include "editor/document/AnnotationTextAttributes.h"
#include "editor/document/AnnotationTextStyle.h"
#include "editor/document/ArrowStyle.h"
#include "editor/document/EditTool.h"
#include "editor/document/Ink.h"
#include "editor/tools/OverlayAsset.h"
#include "library/Json.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QUuid>

#include <optional>

namespace vesk {

// One editor mark, a plain value in image pixels (origin top left, y downwards). The field order is the
// order of the saved keys.
struct Annotation {
    QUuid id;
    EditTool tool = EditTool::select;
    QPointF start;
    QPointF end;
    QList<QPointF> points;
    Ink ink;
    double width = 0;
    QString text;
    qint64 number = 0;
    std::optional<OverlayAsset> overlay;
    std::optional<double> opacity;
    std::optional<QPointF> magnifierSource;
    std::optional<double> magnification;
    std::optional<bool> filled;
    std::optional<ArrowStyle> arrowStyle;
    std::optional<bool> smoothed;
    std::optional<QPointF> arrowControl;
    std::optional<AnnotationTextStyle> textStyle;
    std::optional<QList<QRectF>> highlightRects;

    // The most characters a text mark holds: far above any caption, and small enough that laying out the
    // worst case (no spaces, largest font, narrowest box) stays near a tenth of a second.
    static constexpr qsizetype maximumTextLength = 5000;

    // Field by field with exact number comparison (NaN differs from itself); absent differs from present.
    bool operator==(const Annotation& other) const;

    // The nine required keys always, the optional ones only when present (never null).
    Json::Ordered toJson() const;
    // Strict: a missing or mistyped required key refuses the mark, and so does a text beyond the maximum;
    // a missing or null optional key is absent.
    static Annotation fromJson(const Json::Ordered& object);

    // The rectangle spanned by start and end.
    QRectF box() const;
    // The rectangle the canvas outlines and the guides measure; none when it cannot be formed.
    std::optional<QRectF> selectionBounds() const;
    bool hitTest(const QPointF& point, double tolerance) const;
    // A moved copy; a callout keeps magnifying the place it magnified before.
    Annotation translated(double dx, double dy) const;
    // The point a callout magnifies: its source, or the centre of its box.
    QPointF sourcePoint() const;
    // The opacity an embedded image is drawn with: the stored one within 0...1, 1 when absent or not finite.
    double effectiveOpacity() const;
    // The zoom a callout magnifies with: the stored one within 1.5...8, 2 when absent or not finite.
    double effectiveMagnification() const;
    // The rectangles a highlighter covers, in image pixels.
    QList<QRectF> effectiveHighlightRects() const;

    // Text boxes: the font size (width × 5, bounded), the inner margin, the box, and a copy refitted to its
    // words with an optional new text and box width.
    double fontSize() const;
    double textInset() const;
    QRectF textBounds() const;
    // The font, colour, alignment and decorations the words are laid out and drawn with, at a scale.
    AnnotationTextAttributes textAttributes(double scale) const;
    Annotation fittingText(const std::optional<QString>& newText, const std::optional<double>& boxWidth) const;
};

} // namespace vesk
