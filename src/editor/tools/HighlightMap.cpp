/*
 * Turns a drag between two points into highlight boxes over detected text. The first point picks a
 * line, the second picks how far the selection runs within that line's column, and the words
 * nearest to the points cut the lines at both ends. The resulting boxes become one highlight mark,
 * or none when they come out empty. Nothing here changes the map, and the other methods rely on
 * its lines being in image pixels.
 */
#include "editor/tools/HighlightMap.h"

#include "editor/document/Annotation.h"

#include <QUuid>

#include <algorithm>
#include <cmath>

namespace vesk {

namespace {

double centreY(const QRectF& rect)
{
    return rect.top() + rect.height() / 2;
}

// Minimum edges inclusive, maximum edges exclusive.
bool holds(const QRectF& rect, const QPointF& point)
{
    return point.x() >= rect.left() && point.x() < rect.right() && point.y() >= rect.top() && point.y() < rect.bottom();
}

// The word nearest to x: once one contains x no later word replaces it.
qsizetype nearestWord(const QList<QRectF>& words, double x)
{
    // The sideways gap to a word, zero or negative inside it: for x = 50 a word from 60 to 90 is
    // 10 away. The list must not be empty, since the first word is read at once.
    const auto distance = [x](const QRectF& word) { return std::max(word.left() - x, x - word.right()); };
    qsizetype best = 0;
    double bestDistance = distance(words[0]);
    for (qsizetype i = 1; i < words.size() && bestDistance > 0; ++i) {
        const double d = std::max(distance(words[i]), 0.0);
        // Only a smaller gap replaces the choice, so the earlier word wins a tie.
        if (d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

// Both positions are inclusive and must exist in the list.
QRectF unionOf(const QList<QRectF>& rects, qsizetype from, qsizetype to)
{
    double left = rects[from].left(), top = rects[from].top(), right = rects[from].right(), bottom = rects[from].bottom();
    for (qsizetype i = from + 1; i <= to; ++i) {
        left = std::min(left, rects[i].left());
        top = std::min(top, rects[i].top());
        right = std::max(right, rects[i].right());
        bottom = std::max(bottom, rects[i].bottom());
    }
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

} // namespace

// An infinite width would pass the size test alone, so each number is checked to be finite first.
bool HighlightMap::valid(const QRectF& rect)
{
    return std::isfinite(rect.x()) && std::isfinite(rect.y()) && std::isfinite(rect.width()) && std::isfinite(rect.height())
           && rect.width() > 0 && rect.height() > 0;
}

std::optional<qsizetype> HighlightMap::line(const QPointF& point) const
{
    if (!std::isfinite(point.x()) || !std::isfinite(point.y())) return std::nullopt;
    std::optional<qsizetype> best;
    double bestDistance = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QRectF& rect = lines[i].rect;
        // A point slightly off the text still counts, by 40% of the line height within 3 to 12
        // pixels: a height of 20 gives 8, a height of 50 gives 12.
        const double slop = std::min(std::max(0.4 * rect.height(), 3.0), 12.0);
        if (!holds(rect.adjusted(-slop, -slop, slop, slop), point)) continue;
        // The enlarged boxes of close lines can overlap, so the nearest centre decides, and the
        // earlier line on a tie.
        const double distance = std::abs(centreY(rect) - point.y());
        if (!best || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

QList<QRectF> HighlightMap::rectangles(const QPointF& from, const QPointF& to) const
{
    const std::optional<qsizetype> start = line(from);
    if (!start || !std::isfinite(to.x()) || !std::isfinite(to.y())) return {};
    const QRectF& s = lines[*start].rect;

    // The start line's column: lines overlapping it by a quarter of the narrower width.
    QList<qsizetype> column;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QRectF& r = lines[i].rect;
        const double overlap = std::min(r.right(), s.right()) - std::max(r.left(), s.left());
        // Widths of 400 and 200 need 50 pixels in common. The start line overlaps itself fully, so
        // the column has at least that line.
        if (overlap >= 0.25 * std::min(r.width(), s.width())) column.append(i);
    }
    qsizetype end = column.first();
    for (const qsizetype i : column) {
        // Only the height of the second point counts, so a drag that ends beside the column still
        // picks a line in it.
        if (std::abs(centreY(lines[i].rect) - to.y()) < std::abs(centreY(lines[end].rect) - to.y())) end = i;
    }
    // The drag can go up as well as down, so the two centres are put in order first.
    const double low = std::min(centreY(s), centreY(lines[end].rect));
    const double high = std::max(centreY(s), centreY(lines[end].rect));
    QList<qsizetype> selection;
    for (const qsizetype i : column) {
        const double c = centreY(lines[i].rect);
        if (c >= low && c <= high) selection.append(i);
    }
    std::stable_sort(selection.begin(), selection.end(), [this](qsizetype a, qsizetype b) { return centreY(lines[a].rect) < centreY(lines[b].rect); });
    // A selection over the limit gives nothing at all; it is not shortened.
    if (selection.isEmpty() || selection.size() > maximumLines) return {};

    QList<QRectF> result;
    const QRectF image(0, 0, size.width(), size.height());
    for (qsizetype k = 0; k < selection.size(); ++k) {
        const HighlightLine& line = lines[selection[k]];
        if (line.words.isEmpty()) continue;
        const qsizetype wa = nearestWord(line.words, from.x());
        const qsizetype wb = nearestWord(line.words, to.x());
        qsizetype first = 0;
        qsizetype last = line.words.size() - 1;
        // Within one line the drag selects from word to word, in whichever direction it went.
        if (*start == end) {
            first = std::min(wa, wb);
            last = std::max(wa, wb);
        } else {
            // The top line may hold either end of the drag, so the anchor follows the line and not
            // its place in the selection.
            const qsizetype anchor = selection[k] == *start ? wa : wb;
            // Reading left to right, the top line runs from its anchor to its last word and the
            // bottom line from its first word to its anchor; lines between stay whole. With 5
            // words and anchor 3, the top line takes words 3 and 4. Right to left, the ends swap,
            // because words are stored from left to right either way.
            if (k == 0) (line.rightToLeft ? last : first) = anchor;
            if (k == selection.size() - 1) (line.rightToLeft ? first : last) = anchor;
        }
        if (first > last) continue;
        const QRectF words = unionOf(line.words, first, last);
        const double margin = std::min(std::max(0.16 * line.rect.height(), 1.0), 6.0);
        const QRectF rect(words.left() - 2, line.rect.top() - margin, words.width() + 4, line.rect.height() + 2 * margin);
        const QRectF clipped = rect.intersected(image);
        if (valid(clipped)) result.append(clipped);
    }
    return result;
}

std::optional<Annotation> HighlightMap::annotation(const QPointF& from, const QPointF& to, const Ink& ink) const
{
    const QList<QRectF> rects = rectangles(from, to);
    if (rects.isEmpty()) return std::nullopt;
    const QRectF bounds = unionOf(rects, 0, rects.size() - 1);
    Annotation mark;
    mark.id = QUuid::createUuid();
    mark.tool = EditTool::highlight;
    mark.start = bounds.topLeft();
    mark.end = bounds.bottomRight();
    mark.ink = ink;
    mark.width = 5;
    mark.number = 1;
    QList<QRectF> unit;
    for (const QRectF& r : rects) {
        // Each box is stored as a fraction of the mark's bounds: with bounds from 100 to 300, a
        // box at 150 that is 100 wide becomes 0.25 and 0.5. The boxes all have a positive size, so
        // the bounds are never zero.
        unit.append(QRectF((r.left() - bounds.left()) / bounds.width(), (r.top() - bounds.top()) / bounds.height(), r.width() / bounds.width(),
                           r.height() / bounds.height()));
    }
    mark.highlightRects = unit;
    return mark;
}

} // namespace vesk
