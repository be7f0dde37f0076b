/*
 * Turns an edited time into pixels: the time is mapped through the kept clips to a source time,
 * the section holding it is looked up, and marks() works out rings, pointer and webcam square in
 * frame pixels. area() and draw() both start from marks(), so the reported rectangle and the drawn
 * one agree, and render() asks area() first to leave an untouched frame alone. The constructor
 * validates its input and prepares the arrow and the sample lists; the const methods only read
 * them.
 */
#include "recording/capture/RecordingPointerPlan.h"

#include "library/VeskError.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <array>
#include <cmath>

namespace vesk {

namespace {

// Seconds a click ring takes to grow and fade out.
constexpr double ringSeconds = 0.4;
// Distance in seconds at which a neighbour's weight has fallen to zero.
constexpr double smoothingReach = 0.05;
constexpr int smoothingNeighbours = 16;
// Largest difference in seconds between one clip's end and the next one's start that still counts
// as touching; an exact comparison would split a run over a rounding error.
constexpr double touchingClips = 0.000001;

// The arrow: a 24 x 32 point outline drawn at twice its size, tip at the top left (1, 1).
QImage makePointerArrow()
{
    QImage arrow(48, 64, QImage::Format_ARGB32_Premultiplied);
    arrow.fill(Qt::transparent);
    QPainter painter(&arrow);
    painter.setRenderHint(QPainter::Antialiasing);
    // The outline below is in points; doubled, its tip lands on pixel (2, 2) of the 48 x 64
    // picture.
    painter.scale(2, 2);
    const QPolygonF outline{{1, 1}, {1, 24}, {7, 19}, {13, 31}, {17, 29}, {11, 17}, {20, 17}};
    painter.setPen(QPen(Qt::white, 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(QColor::fromRgbF(0.08f, 0.08f, 0.08f));
    painter.drawPolygon(outline);
    return arrow;
}

// Coverage of a disc of this radius with a half-pixel soft edge, at a distance from its centre.
double discCoverage(double radius, double distance)
{
    // Falls linearly over the last half pixel: with radius 5 the result is 1 up to 4.5, 0.5 at
    // 4.75 and 0 from 5 on.
    const double inner = std::max(radius - 0.5, 0.0);
    if (distance <= inner) return 1;
    if (distance >= radius) return 0;
    return (radius - distance) / (radius - inner);
}

// A disc of colour with a soft half-pixel edge, with the soft-edged inner disc cut out of it when there is one
// (the colour kept only where the inner disc is absent).
void paintPointerDisc(QPainter& painter, QPointF centre, double radius, std::optional<double> hole, QColor colour)
{
    // The negated test also turns away NaN, and it keeps zero out of the division by radius below.
    if (!(radius > 0)) return;
    // Coverage bends only at these distances, so a gradient with stops there reproduces it; the
    // two spare places are for the hole. Radius 19 with hole 17 gives stops at 0, 16.5, 17, 18.5
    // and 19 with coverage 0, 0, 1, 1 and 0.
    std::array<double, 5> stops{0, radius - 0.5, radius, 0, 0};
    std::size_t count = 3;
    if (hole) {
        stops[count++] = *hole - 0.5;
        stops[count++] = *hole;
    }
    std::sort(stops.begin(), stops.begin() + qsizetype(count));
    QRadialGradient gradient(centre, radius);
    const double alpha = colour.alphaF();
    for (std::size_t index = 0; index < count; ++index) {
        // A radius or hole under 0.5 makes a stop negative, and gradient positions must lie
        // between 0 and 1.
        const double at = std::clamp(stops[index], 0.0, radius);
        double coverage = discCoverage(radius, at);
        if (hole) coverage *= 1 - discCoverage(*hole, at);
        QColor stop = colour;
        stop.setAlphaF(float(alpha * coverage));
        gradient.setColorAt(at / radius, stop);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawEllipse(centre, radius, radius);
}

} // namespace

RecordingPointerPlan::RecordingPointerPlan(RecordingPointerTrack track, RecordingPointerOptions options,
                                           RecordingEdits edits, std::optional<SampleLists> smoothedLists)
    : track_(std::move(track))
    , options_(options)
    , edits_(std::move(edits))
{
    track_.validate(edits_.sourceDuration());
    edits_.validate();
    // Both ends of the range are accepted; NaN and infinity are refused.
    if (!(std::isfinite(options_.size) && options_.size >= 0.75 && options_.size <= 3.0)) {
        throw VeskError(RecordingPointerTrack::invalidSentence());
    }
    arrow_ = makePointerArrow();
    // marks() finds a list by its section's index, so the lists must stand in section order, one
    // for each section.
    if (!options_.smooth) {
        for (const auto& section : track_.sections) renderedSamples_.append(section.samples);
    } else if (smoothedLists) {
        renderedSamples_ = std::move(*smoothedLists);
    } else {
        for (const auto& section : track_.sections) renderedSamples_.append(smoothed(section.samples));
    }
}

QList<RecordingPointerSample> RecordingPointerPlan::smoothed(const QList<RecordingPointerSample>& samples)
{
    // Averages are read from the input and written to this copy, so a smoothed point never feeds
    // into the next one.
    QList<RecordingPointerSample> result = samples;
    const auto count = samples.size();
    for (qsizetype index = 0; index < count; ++index) {
        const auto& sample = samples[index];
        if (!sample.visible) continue;
        double x = sample.x;
        double y = sample.y;
        // The sample itself counts with weight 1. A neighbour 0.01 s away gets (1 - 0.2)^2 = 0.64,
        // so x = 0.5 beside x = 0.6 becomes (0.5 + 0.384) / 1.64, about 0.539.
        double weight = 1;
        for (const int direction : {-1, 1}) {
            for (int step = 1; step <= smoothingNeighbours; ++step) {
                const qsizetype neighbour = index + direction * step;
                if (neighbour < 0 || neighbour >= count) break;
                const auto& near = samples[neighbour];
                const double distance = std::fabs(near.time - sample.time);
                // Ends this direction at the first hidden or distant neighbour instead of skipping
                // it, so positions from before and after a hidden spell are not mixed. Stopping at
                // the first distant one relies on samples in time order.
                if (!near.visible || distance >= smoothingReach) break;
                const double w = std::pow(1 - distance / smoothingReach, 2);
                x += w * near.x;
                y += w * near.y;
                weight += w;
            }
        }
        result[index].x = x / weight;
        result[index].y = y / weight;
    }
    return result;
}

std::optional<std::pair<double, double>> RecordingPointerPlan::sourceInterval(double time) const
{
    if (!std::isfinite(time) || time < 0 || edits_.segments.isEmpty() || !(time < edits_.editedDuration())) {
        return std::nullopt;
    }
    double elapsed = 0;
    double runStart = 0;
    for (qsizetype index = 0; index < edits_.segments.size(); ++index) {
        const auto& clip = edits_.segments[index];
        // A new run starts wherever the source jumps: clips 2 to 5 and 5 to 7 form one run from 2,
        // while 2 to 5 and 8 to 10 form two.
        if (index == 0 || std::fabs(clip.start - edits_.segments[index - 1].end) > touchingClips) runStart = clip.start;
        const double length = clip.end - clip.start;
        // With clips 2 to 5 and 8 to 10, edited time 4 passes the first clip's 3 seconds and gives
        // source 8 + 4 - 3 = 9 with run start 8.
        if (time < elapsed + length) return std::pair{clip.start + time - elapsed, runStart};
        elapsed += length;
    }
    return std::nullopt;
}

// Rings, pointer and the webcam square they pass behind, in a frame's pixels.
struct RecordingPointerPlan::Marks {
    struct Ring {
        QPointF centre;
        double outer;
        double inner;
        QColor colour;
    };
    QList<Ring> rings;
    std::optional<QPointF> pointer;
    double scale = 1;
    std::optional<QRectF> camera;
    double cameraRadius = 0;

    // The whole pixels these marks may change in a frame of `size`.
    QRect area(QSize size, RecordingPointerOptions::Style style) const
    {
        // The webcam square is left out: it only removes marks and so never adds a changed pixel.
        QRectF united;
        for (const Ring& ring : rings) united |= QRectF(ring.centre - QPointF(ring.outer, ring.outer), QSizeF(2 * ring.outer, 2 * ring.outer));
        if (pointer) {
            // These rectangles must enclose what draw() paints, because its layer is no larger
            // than this area.
            const double k = scale;
            united |= style == RecordingPointerOptions::Style::dot ? QRectF(*pointer - QPointF(5 * k, 5 * k), QSizeF(10 * k, 10 * k))
                                                                   : QRectF(pointer->x() - k, pointer->y() - k, 24 * k, 32 * k);
        }
        if (united.isEmpty()) return {};
        // A pixel more on every side for the smoothed edges.
        return united.toAlignedRect().adjusted(-1, -1, 1, 1) & QRect(QPoint(0, 0), size);
    }
};

std::optional<RecordingPointerPlan::Marks> RecordingPointerPlan::marks(QSizeF size, double time) const
{
    const auto interval = sourceInterval(time);
    if (!interval) return std::nullopt;
    const auto [source, runStart] = *interval;
    // With half-open sections, a time on a shared border belongs to the later one; between
    // sections nothing is drawn.
    const auto found = std::find_if(track_.sections.begin(), track_.sections.end(),
                                    [source](const auto& section) { return section.start <= source && source < section.end; });
    if (found == track_.sections.end()) return std::nullopt;
    const RecordingPointerSection& section = *found;
    const auto sectionIndex = qsizetype(found - track_.sections.begin());

    Marks marks;
    // Pixels per point times the chosen size: scale 2 and size 1.5 give k = 3, so a dot is 30
    // pixels wide.
    const double k = section.scale * options_.size;
    marks.scale = k;
    // Track points are measured from the frame's top-left corner, as QImage is.
    const auto place = [&](double x, double y) { return QPointF(x * size.width(), y * size.height()); };
    if (options_.clicks) {
        // A click before the run's start lies on the other side of a jump, so its ring does not
        // carry over the cut. The binary search needs clicks in time order.
        const double from = std::max(source - ringSeconds, runStart);
        auto click = std::lower_bound(section.clicks.begin(), section.clicks.end(), from,
                                      [](const RecordingPointerClick& c, double t) { return c.time < t; });
        for (; click != section.clicks.end() && click->time <= source; ++click) {
            // The window starts at source - 0.4, which rounding can put one ulp past a click 0.4 s back.
            const double progress = std::clamp((source - click->time) / ringSeconds, 0.0, 1.0);
            // Halfway, 0.2 s after the click, the ring has outer radius 19k, inner radius 17k and
            // opacity 0.35.
            const double outer = k * (10 + 18 * progress);
            const double inner = std::max(outer - 2 * k, 0.1);
            const QColor colour = QColor::fromRgbF(click->button == 0 ? 0.16f : 0.6f, 0.8f, 0.65f, float(0.7 * (1 - progress)));
            marks.rings.append({place(click->x, click->y), outer, inner, colour});
        }
    }
    // The index test covers lists handed in by the caller that are fewer than the sections; no
    // pointer is drawn then.
    if (options_.visible && sectionIndex < renderedSamples_.size()) {
        const auto sample = RecordingPointerTrack::position(renderedSamples_[sectionIndex], source, options_.smooth);
        if (sample && sample->visible) marks.pointer = place(sample->x, sample->y);
    }
    if (section.camera && section.cameraStart && section.cameraEnd && *section.cameraStart <= source
        && source < *section.cameraEnd) {
        // Widens the cut-out by 0.2 % of the frame's shorter side, at least one pixel: 2.16 pixels
        // for 1920 x 1080. The corner radius follows the widened square.
        const double grow = std::max(0.002 * std::min(size.width(), size.height()), 1.0);
        marks.camera = section.camera->topLeftRect(size).adjusted(-grow, -grow, grow, grow);
        marks.cameraRadius = cornerRadius(section.camera->shape, marks.camera->width());
    }
    return marks;
}

QRect RecordingPointerPlan::area(QSize size, double time) const
{
    const std::optional<Marks> drawn = marks(QSizeF(size), time);
    return drawn ? drawn->area(size, options_.style) : QRect();
}

void RecordingPointerPlan::draw(QPainter& painter, QSize size, double time) const
{
    const std::optional<Marks> drawn = marks(QSizeF(size), time);
    const QRect part = drawn ? drawn->area(size, options_.style) : QRect();
    if (part.isEmpty()) return;
    // Rings and cursor go on a layer of their own, cut away where the webcam picture lies, so that the frame
    // as it came in stays there.
    QImage layer(part.size(), QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        // Lives in its own scope so that it has finished before the layer is drawn onto the frame.
        QPainter on(&layer);
        on.setRenderHint(QPainter::Antialiasing);
        on.setRenderHint(QPainter::SmoothPixmapTransform);
        // Marks are in frame pixels, while the layer begins at the part's corner: with the part at
        // (100, 50), a mark at (110, 60) lands on (10, 10).
        on.translate(-part.topLeft());
        for (const Marks::Ring& ring : drawn->rings) paintPointerDisc(on, ring.centre, ring.outer, ring.inner, ring.colour);
        if (drawn->pointer) {
            const QPointF centre = *drawn->pointer;
            const double k = drawn->scale;
            if (options_.style == RecordingPointerOptions::Style::dot) {
                // The smaller white disc on top leaves a black rim 1.5k wide.
                paintPointerDisc(on, centre, 5 * k, std::nullopt, Qt::black);
                paintPointerDisc(on, centre, 3.5 * k, std::nullopt, Qt::white);
            } else {
                // The tip sits one point in from the picture's corner, so moving the picture by k
                // puts the tip on the pointer position.
                on.drawImage(QRectF(centre.x() - k, centre.y() - k, 24 * k, 32 * k), arrow_);
            }
        }
        if (drawn->camera) {
            // Erases the layer by the shape's opacity, so the brush must be opaque and its colour
            // does not matter. This has to come after rings and cursor.
            on.setCompositionMode(QPainter::CompositionMode_DestinationOut);
            on.setPen(Qt::NoPen);
            on.setBrush(Qt::black);
            on.drawRoundedRect(*drawn->camera, drawn->cameraRadius, drawn->cameraRadius);
        }
    }
    painter.drawImage(part.topLeft(), layer);
}

QImage RecordingPointerPlan::render(QImage frame, double time) const
{
    // A painter on a frame someone else holds copies it: only when something is drawn.
    if (area(frame.size(), time).isEmpty()) return frame;
    {
        // The scope ends the painter before the frame is returned.
        QPainter painter(&frame);
        draw(painter, frame.size(), time);
    }
    return frame;
}

} // namespace vesk
