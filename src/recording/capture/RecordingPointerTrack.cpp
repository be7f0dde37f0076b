/*
 * Checks, cuts, searches and serialises a recorded cursor track. Validation walks the sections in
 * order and hands each section's end to the next, so they cannot overlap; a failed check throws
 * one shared sentence. Slicing validates first, cuts the overlapping sections in track time and
 * then shifts the pieces, using the position search to learn where the pointer stood at a cut.
 * That search relies on the rising sample times which validation enforces. Marking the camera
 * interval and decoding check no limits themselves.
 */
#include "recording/capture/RecordingPointerTrack.h"

#include "library/VeskError.h"

#include <algorithm>
#include <cmath>

namespace vesk {

namespace {

// In seconds. It lets a section or camera interval end slightly past its bound, so a track of 10 s
// accepts a section ending at 10.0001.
constexpr double pointerDurationTolerance = 0.0001;
// Clicks faster than this many within one second are not a person clicking.
constexpr int pointerClicksPerSecond = 64;

bool unitFraction(double value)
{
    return std::isfinite(value) && value >= 0 && value <= 1;
}

void requirePointer(bool condition)
{
    if (!condition) throw VeskError(RecordingPointerTrack::invalidSentence());
}

// The previous end is read and then replaced, so sections must be checked in track order. Sections
// may touch, but a start before the previous end is refused.
void validatePointerSection(const RecordingPointerSection& section, double& previousEnd, double duration)
{
    requirePointer(std::isfinite(section.start) && std::isfinite(section.end) && previousEnd <= section.start
                   && section.start < section.end && section.end <= duration + pointerDurationTolerance);
    requirePointer(std::isfinite(section.scale) && section.scale >= 0.01 && section.scale <= 8);

    requirePointer(!section.samples.isEmpty());
    for (qsizetype index = 0; index < section.samples.size(); ++index) {
        const auto& sample = section.samples[index];
        requirePointer(std::isfinite(sample.time) && sample.time >= section.start && sample.time <= section.end);
        // Times must rise strictly: the position search needs them sorted, and blending divides by
        // the gap between neighbours. Clicks, checked below, may share a time.
        requirePointer(index == 0 || sample.time > section.samples[index - 1].time);
        requirePointer(unitFraction(sample.x) && unitFraction(sample.y));
    }

    for (qsizetype index = 0; index < section.clicks.size(); ++index) {
        const auto& click = section.clicks[index];
        // Unlike a sample, a click exactly at the section's end is refused.
        requirePointer(std::isfinite(click.time) && click.time >= section.start && click.time < section.end);
        requirePointer(index == 0 || click.time >= section.clicks[index - 1].time);
        requirePointer(unitFraction(click.x) && unitFraction(click.y));
        requirePointer(click.button >= 0 && click.button <= 31);
    }
    // Compares each click with the one 64 places earlier, which relies on the order checked above.
    // With clicks every 10 ms, click 64 comes only 0.64 s after click 0 and the track is refused.
    for (qsizetype index = pointerClicksPerSecond; index < section.clicks.size(); ++index) {
        requirePointer(section.clicks[index].time - section.clicks[index - pointerClicksPerSecond].time >= 1.0);
    }

    // The camera options and both ends of the interval are present together or not at all.
    if (!section.camera) {
        requirePointer(!section.cameraStart && !section.cameraEnd);
    } else {
        const double size = section.camera->size;
        requirePointer(std::isfinite(size) && size >= 0.15 && size <= 0.45);
        requirePointer(section.cameraStart && section.cameraEnd);
        const double cameraStart = *section.cameraStart;
        const double cameraEnd = *section.cameraEnd;
        requirePointer(std::isfinite(cameraStart) && std::isfinite(cameraEnd) && section.start <= cameraStart
                       && cameraStart < cameraEnd && cameraEnd <= section.end + pointerDurationTolerance);
    }
    previousEnd = section.end;
}

} // namespace

QString RecordingPointerTrack::invalidSentence()
{
    return QStringLiteral("This recording’s cursor data is invalid or no longer matches the video. "
                          "The original files have been preserved.");
}

void RecordingPointerTrack::validate(std::optional<double> videoDuration) const
{
    requirePointer(std::isfinite(duration) && duration > 0 && duration <= maximumDuration);
    requirePointer(std::isfinite(defaultOptions.size) && defaultOptions.size >= 0.75 && defaultOptions.size <= 3.0);
    requirePointer(!sections.isEmpty() && sections.size() <= maximumSections);
    // Totals are taken over all sections before any sample is looked at, so an oversized track is
    // refused without walking its contents.
    qsizetype samples = 0;
    qsizetype clicks = 0;
    for (const auto& section : sections) {
        samples += section.samples.size();
        clicks += section.clicks.size();
    }
    requirePointer(samples <= maximumSamples);
    requirePointer(clicks <= maximumClicks);

    double previousEnd = 0;
    for (const auto& section : sections) validatePointerSection(section, previousEnd, duration);

    if (videoDuration) {
        requirePointer(std::isfinite(*videoDuration)
                       && std::fabs(*videoDuration - duration) <= pointerDurationTolerance);
    }
}

// A section holds a single camera interval, so a later call replaces the earlier one in each
// section it meets. With sections 0 to 4 and 4 to 10, a range of 3 to 6 marks 3 to 4 in the first
// and 4 to 6 in the second.
void RecordingPointerTrack::showCamera(const CameraOverlayOptions& options, double from, double until)
{
    for (RecordingPointerSection& section : sections) {
        const double lo = std::max(section.start, from);
        const double hi = std::min(section.end, until);
        if (lo < hi) {
            section.camera = options;
            section.cameraStart = lo;
            section.cameraEnd = hi;
        }
    }
}

QList<RecordingPointerSection> RecordingPointerTrack::sliced(double start, double end, double at) const
{
    validate();
    requirePointer(std::isfinite(start) && std::isfinite(end) && std::isfinite(at) && start >= 0 && start < end
                   && end <= duration + pointerDurationTolerance && at >= 0);

    // Cuts are made in track time and the shift is added afterwards. Slicing 5 to 8 to land on 2
    // gives a shift of -3, so a section from 4 to 7 is cut to 5 to 7 and becomes a piece from 2 to
    // 4.
    const double shift = at - start;
    QList<RecordingPointerSection> pieces;
    for (const auto& section : sections) {
        const double lo = std::max(start, section.start);
        const double hi = std::min(end, section.end);
        if (!(lo < hi)) continue;

        RecordingPointerSection piece;
        piece.start = lo + shift;
        piece.end = hi + shift;
        piece.scale = section.scale;
        for (const auto& sample : section.samples) {
            if (sample.time >= lo && sample.time < hi) piece.samples.append(sample);
        }
        // The piece opens where the pointer stood at lo, as recorded: never an interpolated position.
        if (piece.samples.isEmpty() || piece.samples.front().time != lo) {
            // Without smoothing this finds the last sample at or before the cut, which is then
            // stamped with the cut's own time.
            if (const auto before = position(section.samples, lo, false)) {
                piece.samples.prepend({lo, before->x, before->y, before->visible});
            }
        }
        // Still empty when the section's first sample lies at or after the cut's end. An invisible
        // sample stands in, because validation refuses a section without samples.
        if (piece.samples.isEmpty()) piece.samples.append({lo, 0, 0, false});
        // Shifted only now, since the steps above compare with unshifted times. A sample at the
        // cut gets the same sum as the piece's start, so the two are equal.
        for (auto& sample : piece.samples) sample.time += shift;

        for (const auto& click : section.clicks) {
            if (click.time < lo || click.time >= hi) continue;
            RecordingPointerClick moved = click;
            moved.time += shift;
            piece.clicks.append(moved);
        }

        if (section.cameraStart && section.cameraEnd) {
            const double cameraStart = std::max(lo, *section.cameraStart);
            const double cameraEnd = std::min(hi, *section.cameraEnd);
            if (cameraStart < cameraEnd) {
                piece.camera = section.camera;
                piece.cameraStart = cameraStart + shift;
                piece.cameraEnd = cameraEnd + shift;
            }
        }
        pieces.append(std::move(piece));
    }
    return pieces;
}

// Searches by halves for the first sample later than the asked time and takes the one before it.
// The samples must be in rising order.
std::optional<RecordingPointerSample> RecordingPointerTrack::position(const QList<RecordingPointerSample>& samples,
                                                                      double time, bool smooth)
{
    if (!std::isfinite(time) || samples.isEmpty() || time < samples.front().time) return std::nullopt;
    const auto after = std::upper_bound(samples.begin(), samples.end(), time,
                                        [](double value, const RecordingPointerSample& sample) {
                                            return value < sample.time;
                                        });
    // Stepping back is valid because the first sample is known to be no later than the asked time.
    const auto found = after - 1;
    if (!smooth || !found->visible || after == samples.end()) return *found;

    const double gap = after->time - found->time;
    // Across more than 0.1 s the pointer holds its last stored place instead of gliding.
    if (!after->visible || !(gap > 0 && gap <= 0.1)) return *found;
    const double f = std::clamp((time - found->time) / gap, 0.0, 1.0);
    // Eases in and out, so the motion starts and ends each gap at zero speed. Between samples at
    // 1.00 and 1.08, time 1.02 gives f = 0.25 and a weight of 0.15625.
    const double w = f * f * (3 - 2 * f);
    return RecordingPointerSample{time, found->x + (after->x - found->x) * w, found->y + (after->y - found->y) * w,
                                  true};
}

Json::Ordered RecordingPointerTrack::toJson() const
{
    Json::Ordered object = Json::Ordered::object();
    object["duration"] = duration;
    Json::Ordered sectionList = Json::Ordered::array();
    for (const auto& section : sections) sectionList.push_back(section.toJson());
    object["sections"] = std::move(sectionList);
    object["defaultOptions"] = defaultOptions.toJson();
    return object;
}

// The result must pass validation before its samples are searched, as their order is not checked
// here.
RecordingPointerTrack RecordingPointerTrack::fromJson(const Json::Ordered& object)
{
    Json::object(object, "cursor track");
    RecordingPointerTrack track;
    track.duration = Json::numberAt(object, "duration");
    const auto& sectionList = Json::arrayAt(object, "sections");
    track.sections.reserve(qsizetype(sectionList.size()));
    for (const auto& section : sectionList) track.sections.append(RecordingPointerSection::fromJson(section));
    track.defaultOptions = RecordingPointerOptions::fromJson(Json::member(object, "defaultOptions"));
    return track;
}

} // namespace vesk
