/*
 * Lays zooms from source time onto edited time, where the cuts have closed up. The constructor
 * validates both inputs, then intersects each kept run with each zoom. state() finds the piece
 * playing at an edited time, takes the magnification from the distance to the piece's ends, and
 * maps the time back to source time to find the focus.
 */
#include "recording/edit/RecordingZoomPlan.h"

#include "library/UuidText.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace vesk {

namespace {

// The shortest text that reads back as the same double, written as a decimal with a fraction ("12.0",
// "0.25") in the everyday range and with an exponent ("1e-05") outside it.
QString shortestDoubleText(double value)
{
    char buffer[64];
    const double magnitude = std::fabs(value);
    const bool fixed = magnitude == 0 || (magnitude >= 1e-4 && magnitude < 1e16);
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value,
                                       fixed ? std::chars_format::fixed : std::chars_format::scientific);
    QString text = QString::fromLatin1(buffer, written.ptr - buffer);
    if (fixed && std::isfinite(value) && !text.contains(QLatin1Char('.'))) text += QStringLiteral(".0");
    return text;
}

} // namespace

QString RecordingZoomPlan::Segment::id() const
{
    return uuidText(clip.id) + QLatin1Char('-') + shortestDoubleText(sourceStart);
}

RecordingZoomPlan::RecordingZoomPlan(RecordingZoomTrack track, RecordingEdits edits)
    : track_(std::move(track))
    , edits_(std::move(edits))
{
    // Edits go first, as their source duration is the limit the track is checked against.
    edits_.validate();
    track_.validate(edits_.sourceDuration());
    double offset = 0;
    for (const auto& run : edits_.contiguousSourceRuns()) {
        for (const auto& clip : track_.clips) {
            // With kept runs 0–10 and 20–30, a zoom at 8–22 gives pieces playing at 8–10 and
            // 10–12, with source starts 8 and 20.
            const double lo = std::max(run.start, clip.start);
            const double hi = std::min(run.end, clip.end);
            if (lo < hi) segments_.append({clip, offset + (lo - run.start), offset + (hi - run.start), lo});
        }
        offset += run.end - run.start;
    }
    std::stable_sort(segments_.begin(), segments_.end(),
                     [](const Segment& a, const Segment& b) { return a.start < b.start; });
}

RecordingZoomState RecordingZoomPlan::state(double time) const
{
    if (!track_.enabled || !std::isfinite(time)) return {};
    // The end is exclusive, so where two pieces meet the later one applies.
    const auto found = std::find_if(segments_.begin(), segments_.end(),
                                    [&](const Segment& s) { return s.start <= time && time < s.end; });
    if (found == segments_.end()) return {};
    const Segment& segment = *found;
    // Capped at half the piece, so a 1 s piece with a 1 s ramp peaks at 0.5 s, where easing in
    // meets easing out.
    const double ramp = std::min(segment.clip.ramp, (segment.end - segment.start) / 2);
    const auto weight = [&](double value) {
        const double u = std::clamp(value / ramp, 0.0, 1.0);
        return RecordingZoomClip::ease(std::isnan(u) ? 0 : u);
    };
    const double k = std::min(weight(segment.end - time), weight(time - segment.start));
    const QPointF focus = segment.clip.point(time - segment.start + segment.sourceStart);
    return {1 + (segment.clip.scale - 1) * k, focus.x(), focus.y()};
}

} // namespace vesk
