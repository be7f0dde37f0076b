/*
 * Gives a mark its comparison, its JSON form, its outline, its hit test and its moved copy. Saving
 * and loading go through the same small point and rectangle helpers, so both directions must agree
 * on the array shapes. Outlines and hit tests take arrow and pen shapes from AnnotationStrokes,
 * while tools without a case of their own fall back to the box between start and end. The
 * effective getters turn stored optional values into usable ones at the moment of use, so loading
 * keeps out-of-range numbers as they are.
 */
#include "editor/document/Annotation.h"

#include "editor/document/AnnotationStrokes.h"
#include "editor/document/EditorGeometry.h"
#include "library/UuidText.h"
#include "library/VeskError.h"

#include <QPainterPathStroker>

#include <algorithm>
#include <cmath>

namespace vesk {

using namespace EditorGeometry;

namespace {

// Two absent values are equal, and an absent one differs from a present one. Points and rectangle
// lists go through same() because Qt's own == on QPointF and QRectF tolerates small differences,
// which would hide a tiny move.
template<typename T>
bool sameOptional(const std::optional<T>& a, const std::optional<T>& b)
{
    if (a.has_value() != b.has_value()) return false;
    if (!a) return true;
    if constexpr (std::is_same_v<T, QPointF> || std::is_same_v<T, QList<QRectF>>) {
        return same(*a, *b);
    } else {
        return *a == *b;
    }
}

Json::Ordered pointJson(const QPointF& point)
{
    return Json::Ordered::array({point.x(), point.y()});
}

QPointF pointFrom(const Json::Ordered& value, const char* key)
{
    Json::array(value, key);
    if (value.size() != 2) Json::throwWrongType(key, "a point [x, y]");
    return QPointF(Json::number(value[0], key), Json::number(value[1], key));
}

// A rectangle at (10, 20), 30 wide and 40 high, becomes [[10, 20], [30, 40]]: the second pair is a
// size, not the opposite corner.
Json::Ordered rectJson(const QRectF& rect)
{
    return Json::Ordered::array({pointJson(rect.topLeft()), Json::Ordered::array({rect.width(), rect.height()})});
}

// The size has the same shape as a point, so pointFrom reads it too. A negative or zero size is
// accepted here; effectiveHighlightRects sorts such rectangles out later.
QRectF rectFrom(const Json::Ordered& value, const char* key)
{
    Json::array(value, key);
    if (value.size() != 2) Json::throwWrongType(key, "a rectangle [[x, y], [width, height]]");
    const QPointF origin = pointFrom(value[0], key);
    const QPointF size = pointFrom(value[1], key);
    return QRectF(origin.x(), origin.y(), size.x(), size.y());
}

} // namespace

// Lists every field of the struct. A new field has to be added here as well, or two marks that
// differ only in it would compare equal.
bool Annotation::operator==(const Annotation& other) const
{
    return id == other.id && tool == other.tool && same(start, other.start) && same(end, other.end)
        && same(points, other.points) && ink == other.ink && width == other.width && text == other.text
        && number == other.number && sameOptional(overlay, other.overlay) && sameOptional(opacity, other.opacity)
        && sameOptional(magnifierSource, other.magnifierSource) && sameOptional(magnification, other.magnification)
        && sameOptional(filled, other.filled) && sameOptional(arrowStyle, other.arrowStyle)
        && sameOptional(smoothed, other.smoothed) && sameOptional(arrowControl, other.arrowControl)
        && sameOptional(textStyle, other.textStyle) && sameOptional(highlightRects, other.highlightRects);
}

// The order of the assignments is the order of the keys in the result, so moving a line changes
// the saved output. Each key here needs its counterpart in fromJson.
Json::Ordered Annotation::toJson() const
{
    Json::Ordered object;
    object["id"] = Json::text(uuidText(id));
    object["tool"] = EditTools::toJson(tool);
    object["start"] = pointJson(start);
    object["end"] = pointJson(end);
    Json::Ordered pointList = Json::Ordered::array();
    for (const QPointF& point : points) pointList.push_back(pointJson(point));
    object["points"] = std::move(pointList);
    object["ink"] = ink.toJson();
    object["width"] = width;
    object["text"] = Json::text(text);
    object["number"] = number;
    if (overlay) object["overlay"] = overlay->toJson();
    if (opacity) object["opacity"] = *opacity;
    if (magnifierSource) object["magnifierSource"] = pointJson(*magnifierSource);
    if (magnification) object["magnification"] = *magnification;
    if (filled) object["filled"] = *filled;
    if (arrowStyle) object["arrowStyle"] = ArrowStyles::toJson(*arrowStyle);
    if (smoothed) object["smoothed"] = *smoothed;
    if (arrowControl) object["arrowControl"] = pointJson(*arrowControl);
    if (textStyle) object["textStyle"] = textStyle->toJson();
    if (highlightRects) {
        Json::Ordered rects = Json::Ordered::array();
        for (const QRectF& rect : *highlightRects) rects.push_back(rectJson(rect));
        object["highlightRects"] = std::move(rects);
    }
    return object;
}

Annotation Annotation::fromJson(const Json::Ordered& object)
{
    Json::object(object, "annotation");
    Annotation mark;
    mark.id = Json::uuidAt(object, "id");
    mark.tool = EditTools::fromJson(Json::member(object, "tool"), "tool");
    mark.start = pointFrom(Json::member(object, "start"), "start");
    mark.end = pointFrom(Json::member(object, "end"), "end");
    for (const auto& point : Json::arrayAt(object, "points")) mark.points.append(pointFrom(point, "points"));
    mark.ink = Ink::fromJson(Json::member(object, "ink"));
    mark.width = Json::numberAt(object, "width");
    mark.text = Json::stringAt(object, "text");
    // QString counts UTF-16 units, so a character outside the basic plane, such as most emoji,
    // counts as two. A text of exactly 5000 units still passes.
    if (mark.text.size() > maximumTextLength) {
        throw VeskError(QStringLiteral("A text in the editable project is longer than %1 characters.").arg(maximumTextLength));
    }
    mark.number = Json::integerAt(object, "number");
    if (auto v = Json::presentMember(object, "overlay")) mark.overlay = OverlayAsset::fromJson(*v);
    if (auto v = Json::presentMember(object, "opacity")) mark.opacity = Json::number(*v, "opacity");
    if (auto v = Json::presentMember(object, "magnifierSource")) mark.magnifierSource = pointFrom(*v, "magnifierSource");
    if (auto v = Json::presentMember(object, "magnification")) mark.magnification = Json::number(*v, "magnification");
    if (auto v = Json::presentMember(object, "filled")) mark.filled = Json::boolean(*v, "filled");
    if (auto v = Json::presentMember(object, "arrowStyle")) mark.arrowStyle = ArrowStyles::fromJson(*v, "arrowStyle");
    if (auto v = Json::presentMember(object, "smoothed")) mark.smoothed = Json::boolean(*v, "smoothed");
    if (auto v = Json::presentMember(object, "arrowControl")) mark.arrowControl = pointFrom(*v, "arrowControl");
    if (auto v = Json::presentMember(object, "textStyle")) mark.textStyle = AnnotationTextStyle::fromJson(*v);
    if (auto v = Json::presentMember(object, "highlightRects")) {
        QList<QRectF> rects;
        for (const auto& rect : Json::array(*v, "highlightRects")) rects.append(rectFrom(rect, "highlightRects"));
        mark.highlightRects = rects;
    }
    return mark;
}

QRectF Annotation::box() const
{
    return spanned(start, end);
}

std::optional<QRectF> Annotation::selectionBounds() const
{
    switch (tool) {
    case EditTool::arrow:
        // A negative inset grows the rectangle. The path runs along the middle of the stroke, so
        // half the width on each side takes in the ink: a width of 8 adds 4 all round.
        return inset(AnnotationStrokes::arrow(*this).bounds(), -width / 2, -width / 2);
    case EditTool::text:
        return textBounds();
    case EditTool::pen:
        if (!points.isEmpty()) return inset(AnnotationStrokes::pathBounds(AnnotationStrokes::pen(*this)), -width / 2, -width / 2);
        return box();
    case EditTool::number: {
        // The badge is nine widths across but at least 36: a width of 3 gives 36, a width of 6
        // gives 54. The hit test below uses half of this as its radius and the renderer's
        // drawNumber repeats the formula, so the three must change together.
        const double side = std::fmax(9 * width, 36);
        return QRectF(start.x() - side / 2, start.y() - side / 2, side, side);
    }
    default:
        return box();
    }
}

bool Annotation::hitTest(const QPointF& point, double tolerance) const
{
    // A thick stroke can be hit anywhere on its ink plus 2 pixels, however small the tolerance: a
    // width of 10 and a tolerance of 3 give 7. The highlight, number and box cases use the plain
    // tolerance instead.
    const double t = std::fmax(tolerance, width * 0.5 + 2);
    switch (tool) {
    case EditTool::arrow:
        return AnnotationStrokes::arrow(*this).contains(point, t);
    case EditTool::line:
    case EditTool::ruler:
        return segmentDistance(point, start, end) <= t;
    case EditTool::pen:
        // A single sample is drawn as a dot, so it is tested as a distance from that point.
        if (points.size() == 1) return std::hypot(point.x() - points[0].x(), point.y() - points[0].y()) <= t;
        if (points.isEmpty()) return false;
        return AnnotationStrokes::strokeContains(AnnotationStrokes::pen(*this), point, t);
    case EditTool::highlight:
        // Tests each covered rectangle, so the gaps between the lines of a highlight do not count
        // as hits.
        for (const QRectF& rect : effectiveHighlightRects()) {
            if (containsHalfOpen(inset(rect, -tolerance, -tolerance), point)) return true;
        }
        return false;
    case EditTool::number:
        return std::hypot(point.x() - start.x(), point.y() - start.y()) <= tolerance + std::fmax(4.5 * width, 18);
    default:
        return containsHalfOpen(inset(selectionBounds(), -tolerance, -tolerance), point);
    }
}

Annotation Annotation::translated(double dx, double dy) const
{
    Annotation copy = *this;
    const QPointF offset(dx, dy);
    copy.start += offset;
    copy.end += offset;
    for (QPointF& point : copy.points) point += offset;
    if (copy.arrowControl) *copy.arrowControl += offset;
    // Takes the source from the unmoved mark and stores it. A callout with box (0, 0) to (100, 50)
    // and no source magnifies (50, 25); moved by 10 to the right, its box centre would be (60,
    // 25), so the old centre has to be written down.
    if (tool == EditTool::magnify) copy.magnifierSource = sourcePoint();
    return copy;
}

QPointF Annotation::sourcePoint() const
{
    if (magnifierSource) return *magnifierSource;
    return box().center();
}

double Annotation::effectiveOpacity() const
{
    // The finite test comes first because std::clamp hands a NaN back unchanged.
    return opacity && std::isfinite(*opacity) ? std::clamp(*opacity, 0.0, 1.0) : 1.0;
}

double Annotation::effectiveMagnification() const
{
    return magnification && std::isfinite(*magnification) ? std::clamp(*magnification, 1.5, 8.0) : 2.0;
}

QList<QRectF> Annotation::effectiveHighlightRects() const
{
    const QRectF r = box();
    // Written as !(width > 0) so that zero and negative sizes both give an empty list, which
    // neither draws nor can be hit.
    if (!finite(r) || !(r.width() > 0) || !(r.height() > 0)) return {};
    // The stored rectangles are fractions of the box, from 0 to 1. The small excess over 1 allows
    // for rounding when position and size are added.
    const auto validUnit = [](const QRectF& u) {
        return finite(u) && u.width() > 0 && u.height() > 0 && u.left() >= 0 && u.top() >= 0
            && u.x() + u.width() <= 1.000001 && u.y() + u.height() <= 1.000001;
    };
    // One bad rectangle, an empty list or more than 256 entries drops the whole list, and the full
    // box is used instead.
    if (highlightRects && !highlightRects->isEmpty() && highlightRects->size() <= 256
        && std::all_of(highlightRects->begin(), highlightRects->end(), validUnit)) {
        QList<QRectF> mapped;
        mapped.reserve(highlightRects->size());
        for (const QRectF& u : *highlightRects) {
            // In a box at (100, 50) of 200 by 40, the fraction (0.5, 0, 0.5, 0.5) becomes a
            // rectangle at (200, 50) of 100 by 20. Since fractions follow the box, translated()
            // leaves them alone.
            mapped.append(QRectF(r.x() + u.x() * r.width(), r.y() + u.y() * r.height(), u.width() * r.width(), u.height() * r.height()));
        }
        return mapped;
    }
    return {r};
}

} // namespace vesk
