#pragma once

#include "editor/document/Ink.h"
#include "editor/tools/HighlightLine.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

namespace vesk {

struct Annotation;

// The detected text lines of one analysed image, top to bottom; `limited` when detection stopped early.
// The questions it answers about pointer positions are pure, in image pixels, and never fail.
struct HighlightMap {
    QSizeF size;
    QList<HighlightLine> lines;
    bool limited = false;

    static constexpr qsizetype maximumLines = 256;

    // Finite origin and size, both sides above 0.
    static bool valid(const QRectF& rect);
    // The line under the point, its box grown by a slop of 0.4 × its height (3...12 pixels); the nearest
    // centre wins, the earlier line on a tie.
    std::optional<qsizetype> line(const QPointF& point) const;
    // The highlight rectangles of a drag from `from` to `to` over one column of text, top to bottom, at
    // most one per line; empty off text or over more than 256 lines.
    QList<QRectF> rectangles(const QPointF& from, const QPointF& to) const;
    // A highlight mark over those rectangles, stored relative to their union; none without rectangles.
    std::optional<Annotation> annotation(const QPointF& from, const QPointF& to, const Ink& ink) const;
};

} // namespace vesk
