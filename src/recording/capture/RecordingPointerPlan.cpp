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

constexpr double ringSeconds = 0.4;
constexpr double smoothingReach = 0.05;
constexpr int smoothingNeighbours = 16;
constexpr double touchingClips = 0.000001;

// The arrow: a 24 x 32 point outline drawn at twice its size, tip at the top left (1, 1).
QImage makePointerArrow()
{
    QImage arrow(48, 64, QImage::Format_ARGB32_Premultiplied);
    arrow.fill(Qt::transparent);
    QPainter painter(&arrow);
    painter.setRenderHint(QPainter::Antialiasing);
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
    const double inner = std::max(radius - 0.5, 0.0);
    if (distance <= inner) return 1;
    if (distance >= radius) return 0;
    return (radius - distance) / (radius - inner);
}

// A disc of colour with a soft half-pixel edge, with the soft-edged inner disc cut out of it when there is one
// (the colour kept only where the inner disc is absent).
void paintPointerDisc(QPainter& painter, QPointF centre, double radius, std::optional<double> hole, QColor colour)
{
    if (!(radius > 0)) return;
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
    if (!(std::isfinite(options_.size) && options_.size >= 0.75 && options_.size <= 3.0)) {
        throw VeskError(RecordingPointerTrack::invalidSentence());
    }
    arrow_ = makePointerArrow();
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
    QList<RecordingPointerSample> result = samples;
    const auto count = samples.size();
    for (qsizetype index = 0; index < count; ++index) {
        const auto& sample = samples[index];
        if (!sample.visible) continue;
        double x = sample.x;
        double y = sample.y;
        double weight = 1;
        for (const int direction : {-1, 1}) {
            for (int step = 1; step <= smoothingNeighbours; ++step) {
                const qsizetype neighbour = index + direction * step;
                if (neighbour < 0 || neighbour >= count) break;
                const auto& near = samples[neighbour];
                const double distance = std::fabs(near.time - sample.time);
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
        if (index == 0 || std::fabs(clip.start - edits_.segments[index - 1].end) > touchingClips) runStart = clip.start;
        const double length = clip.end - clip.start;
        if (time < elapsed + length) return std::pair{clip.start + time - elapsed, runStart};
        elapsed += length;
    }
    return std::nullopt;
}

QImage RecordingPointerPlan::render(QImage frame, double time) const
{
    const auto interval = sourceInterval(time);
    if (!interval) return frame;
    const auto [source, runStart] = *interval;
    const auto found = std::find_if(track_.sections.begin(), track_.sections.end(),
                                    [source](const auto& section) { return section.start <= source && source < section.end; });
    if (found == track_.sections.end()) return frame;
    const RecordingPointerSection& section = *found;
    const auto sectionIndex = qsizetype(found - track_.sections.begin());

    const double k = section.scale * options_.size;
    const double width = frame.width();
    const double height = frame.height();
    // Track points are measured from the frame's top-left corner, as QImage is.
    const auto place = [&](double x, double y) { return QPointF(x * width, y * height); };
    const QImage original = frame;
    QPainter painter(&frame);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);

    if (options_.clicks) {
        const double from = std::max(source - ringSeconds, runStart);
        auto click = std::lower_bound(section.clicks.begin(), section.clicks.end(), from,
                                      [](const RecordingPointerClick& c, double t) { return c.time < t; });
        for (; click != section.clicks.end() && click->time <= source; ++click) {
            // The window starts at source - 0.4, which rounding can put one ulp past a click 0.4 s back.
            const double progress = std::clamp((source - click->time) / ringSeconds, 0.0, 1.0);
            const double outer = k * (10 + 18 * progress);
            const double inner = std::max(outer - 2 * k, 0.1);
            const QColor colour = QColor::fromRgbF(click->button == 0 ? 0.16f : 0.6f, 0.8f, 0.65f, float(0.7 * (1 - progress)));
            paintPointerDisc(painter, place(click->x, click->y), outer, inner, colour);
        }
    }

    if (options_.visible && sectionIndex < renderedSamples_.size()) {
        const auto sample = RecordingPointerTrack::position(renderedSamples_[sectionIndex], source, options_.smooth);
        if (sample && sample->visible) {
            const QPointF centre = place(sample->x, sample->y);
            if (options_.style == RecordingPointerOptions::Style::dot) {
                paintPointerDisc(painter, centre, 5 * k, std::nullopt, Qt::black);
                paintPointerDisc(painter, centre, 3.5 * k, std::nullopt, Qt::white);
            } else {
                painter.drawImage(QRectF(centre.x() - k, centre.y() - k, 24 * k, 32 * k), arrow_);
            }
        }
    }

    // Rings and cursor pass behind the webcam picture already in the frame: put the frame as it came back
    // over the camera square, grown a little.
    if (section.camera && section.cameraStart && section.cameraEnd && *section.cameraStart <= source
        && source < *section.cameraEnd) {
        const double grow = std::max(0.002 * std::min(width, height), 1.0);
        const QRectF square = section.camera->topLeftRect(QSizeF(width, height)).adjusted(-grow, -grow, grow, grow);
        const double radius = cornerRadius(section.camera->shape, square.width());
        painter.setPen(Qt::NoPen);
        painter.setBrush(QBrush(original));
        painter.drawRoundedRect(square, radius, radius);
    }
    return frame;
}

} // namespace vesk
