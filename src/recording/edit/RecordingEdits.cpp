/*
 * Maps between the edited timeline and the source recording by walking the clips in order and
 * adding up their lengths. A clip's place on the timeline is not stored; it follows from the clips
 * before it, so changing one clip moves those after it. Edit operations change a copy and leave
 * this object as it is. Removing a range is built from two slices() calls and checked by
 * validate(), whereas the constructor and fromJson() check no ranges, so validate() has to run
 * before their values are relied on.
 */
#include "recording/edit/RecordingEdits.h"

#include "library/VeskError.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace vesk {

namespace {

// Clip borders closer than this are one border.
constexpr double clipBorderEpsilon = 1e-6;

} // namespace

RecordingEdits::RecordingEdits(double sourceDuration, double frameRate, QList<RecordingEditSegment> segments)
    : segments(std::move(segments))
    , sourceDuration_(sourceDuration)
    , frameRate_(frameRate)
{
}

double RecordingEdits::minimumLength() const
{
    // At 30 fps a 10 s source gives 1/30 s, while a 0.02 s source gives 0.02 s, so even a
    // recording shorter than a frame can hold one clip.
    return std::min(1 / frameRate_, sourceDuration_);
}

double RecordingEdits::editedDuration() const
{
    double total = 0;
    for (const auto& segment : segments) total += segment.length();
    return total;
}

void RecordingEdits::validate(std::optional<double> actualDuration) const
{
    const auto require = [](bool condition) {
        if (!condition) throw VeskError(invalidSentence());
    };
    // A NaN duration fails the first comparison and an infinite one the second, so no finite test
    // is needed.
    require(sourceDuration_ > 0 && sourceDuration_ < 1e9);
    require(std::isfinite(frameRate_) && frameRate_ > 0 && frameRate_ <= 240);
    require(!segments.isEmpty() && segments.size() <= maximumSegments);
    QSet<QUuid> ids;
    for (const auto& segment : segments) ids.insert(segment.id);
    // The set drops repeated ids, so a smaller count means a duplicate. Lookups by id rely on
    // there being none.
    require(ids.size() == segments.size());

    const double shortest = minimumLength();
    double previousEnd = 0;
    for (const auto& segment : segments) {
        // A clip may not begin before the previous one ended, which rules out both overlap and
        // reordering. A gap between two clips is allowed: it is source material that was removed.
        require(std::isfinite(segment.start) && segment.end <= sourceDuration_ + clipBorderEpsilon && segment.start >= 0
                && segment.start >= previousEnd - clipBorderEpsilon && std::isfinite(segment.end)
                && segment.length() >= shortest - clipBorderEpsilon);
        previousEnd = segment.end;
    }

    // Comes last, so edits that are broken in themselves are reported as invalid rather than as a
    // changed recording. For a saved 12.5 s, a measured 12.50005 passes and 12.501 throws.
    if (actualDuration && !(std::isfinite(*actualDuration) && std::fabs(*actualDuration - sourceDuration_) <= 0.0001)) {
        throw VeskError(changedSentence());
    }
}

std::optional<RecordingEdits> RecordingEdits::split(double at) const
{
    // A split adds one clip, so 511 clips is the most that can still be split.
    if (!std::isfinite(at) || segments.size() > maximumSegments - 1) return std::nullopt;
    const double shortest = minimumLength() - clipBorderEpsilon;
    double timelineStart = 0;
    for (qsizetype index = 0; index < segments.size(); ++index) {
        const RecordingEditSegment& segment = segments[index];
        // Carries the edited time into this clip's source time, then rounds to a frame. At 10 fps
        // with clips 0–2 and 5–8, a time of 3.04 becomes 6.04 in the second clip and is cut at
        // 6.0.
        const double source = std::round(frameRate_ * (at + segment.start - timelineStart)) / frameRate_;
        // Both halves must keep a frame. This also finds the clip: in one that does not contain
        // the time, a difference comes out too small. A time too close to a border therefore ends
        // with none.
        if (source - segment.start >= shortest && segment.end - source >= shortest) {
            RecordingEdits result = *this;
            result.segments[index].end = source;
            // The segment reference points into this object's list, not the copy, so its end is
            // still the old one after the left half was shortened.
            result.segments.insert(index + 1, {QUuid::createUuid(), source, segment.end});
            return result;
        }
        timelineStart += segment.length();
    }
    return std::nullopt;
}

QList<RecordingEditSegment> RecordingEdits::slices(double start, double end) const
{
    if (!std::isfinite(start) || !std::isfinite(end) || !(start < end) || segments.isEmpty()) return {};
    const double shortest = minimumLength() - clipBorderEpsilon;
    QList<RecordingEditSegment> pieces;
    double timelineStart = 0;
    for (const auto& segment : segments) {
        const double timelineEnd = timelineStart + segment.length();
        const double lo = std::max(start, timelineStart);
        const double hi = std::min(timelineEnd, end);
        // The overlap is negative when the clip lies outside the range. For clips 0–2 and 5–8, the
        // range 1–3 gives the pieces 1–2 and 5–6, each with its clip's id.
        if (hi - lo >= shortest) {
            pieces.append({segment.id, segment.start + (lo - timelineStart), segment.start + (hi - timelineStart)});
        }
        timelineStart = timelineEnd;
    }
    return pieces;
}

std::optional<RecordingEdits> RecordingEdits::removing(double start, double end) const
{
    if (!std::isfinite(start) || !std::isfinite(end) || start < 0) return std::nullopt;
    const double total = editedDuration();
    if (end > total + clipBorderEpsilon || !(start < end)) return std::nullopt;

    // Keeps what lies before and after the range: taking 1–3 out of clips 0–2 and 5–8 leaves 0–1
    // and 6–8. A start of 0 makes the first part empty.
    RecordingEdits result(sourceDuration_, frameRate_, slices(0, start));
    result.segments.append(slices(end, total));
    QSet<QUuid> seen;
    for (auto& piece : result.segments) {
        // A cut inside one clip leaves its id on both parts. The later part must get a new one
        // before validate(), which rejects duplicates.
        if (seen.contains(piece.id)) piece.id = QUuid::createUuid();
        seen.insert(piece.id);
    }
    try {
        result.validate();
    } catch (const VeskError&) {
        // Removing the whole timeline leaves no clips, which validate() refuses; the caller gets
        // none instead of an exception.
        return std::nullopt;
    }
    // A range that begins at the timeline's very end can pass the tolerance above and yet remove
    // nothing.
    if (result.segments == segments) return std::nullopt;
    return result;
}

std::optional<RecordingEdits> RecordingEdits::removing(const QUuid& id) const
{
    if (segments.size() < 2) return std::nullopt;
    RecordingEdits result = *this;
    if (result.segments.removeIf([&](const RecordingEditSegment& segment) { return segment.id == id; }) == 0) {
        return std::nullopt;
    }
    return result;
}

std::optional<double> RecordingEdits::timelineStart(const QUuid& id) const
{
    double before = 0;
    for (const auto& segment : segments) {
        if (segment.id == id) return before;
        before += segment.length();
    }
    return std::nullopt;
}

QList<RecordingEditSegment> RecordingEdits::contiguousSourceRuns() const
{
    QList<RecordingEditSegment> runs;
    for (const auto& segment : segments) {
        // Compares source times, so halves made by split() join again while a removed stretch
        // starts a new run. Clips 0–2, 2–5 and 6–8 give 0–5 and 6–8; a run keeps the id of its
        // first clip.
        if (!runs.isEmpty() && std::fabs(runs.back().end - segment.start) < clipBorderEpsilon) {
            runs.back().end = segment.end;
        } else {
            runs.append(segment);
        }
    }
    return runs;
}

std::optional<double> RecordingEdits::sourceTime(double edited) const
{
    if (edited < 0 || !std::isfinite(edited) || segments.isEmpty() || edited >= editedDuration()) return std::nullopt;
    double timelineStart = 0;
    for (const auto& segment : segments) {
        // A time on a border belongs to the later clip: with clips 0–2 and 5–8, the edited time 2
        // shows source 5.
        if (edited < timelineStart + segment.length()) return edited - timelineStart + segment.start;
        timelineStart += segment.length();
    }
    return std::nullopt;
}

std::optional<double> RecordingEdits::editedTime(double source) const
{
    if (!std::isfinite(source)) return std::nullopt;
    double timelineStart = 0;
    for (const auto& segment : segments) {
        // The end is excluded here as well, matching sourceTime(). With the same clips, source 5.5
        // gives 2.5, and source 3 lies in the gap and gives none.
        if (segment.start <= source && source < segment.end) return source - segment.start + timelineStart;
        timelineStart += segment.length();
    }
    return std::nullopt;
}

Json::Ordered RecordingEdits::toJson() const
{
    Json::Ordered object = Json::Ordered::object();
    object["sourceDuration"] = sourceDuration_;
    object["frameRate"] = frameRate_;
    Json::Ordered list = Json::Ordered::array();
    for (const auto& segment : segments) list.push_back(segment.toJson());
    object["segments"] = std::move(list);
    return object;
}

RecordingEdits RecordingEdits::fromJson(const Json::Ordered& object)
{
    Json::object(object, "edits");
    RecordingEdits edits(Json::numberAt(object, "sourceDuration"), Json::numberAt(object, "frameRate"));
    for (const auto& segment : Json::arrayAt(object, "segments")) {
        edits.segments.append(RecordingEditSegment::fromJson(segment));
    }
    return edits;
}

QString RecordingEdits::invalidSentence()
{
    return QStringLiteral("The saved recording edits are invalid or contain too many clips.");
}

QString RecordingEdits::changedSentence()
{
    return QStringLiteral("This recording changed since its edits were saved. "
                          "Restore the original timeline before editing it again.");
}

} // namespace vesk
