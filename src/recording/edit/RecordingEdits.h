#pragma once

#include "library/Json.h"
#include "recording/edit/RecordingEditSegment.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace vesk {

// The kept clips of a recording, played one after another: the edited timeline. The recording itself is never
// cut. Edit operations return a new value, or none when they do not apply; they never throw.
class RecordingEdits {
public:
    static constexpr int maximumSegments = 512;

    RecordingEdits(double sourceDuration, double frameRate, QList<RecordingEditSegment> segments = {});

    double sourceDuration() const { return sourceDuration_; }
    double frameRate() const { return frameRate_; }

    // The kept clips in playback order, in source seconds.
    QList<RecordingEditSegment> segments;

    bool operator==(const RecordingEdits&) const = default;

    // Sum of the clip lengths: the length of the edited timeline.
    double editedDuration() const;

    // Throws VeskError unless the clips fit the source (1 to 512, distinct ids, in source order, at least a
    // frame long); with a measured duration also unless the source is the one the edits were made for.
    void validate(std::optional<double> actualDuration = std::nullopt) const;

    // Splits the clip under an edited time at the source frame shown there; the right half gets a new id.
    std::optional<RecordingEdits> split(double at) const;
    // Removes an edited range and joins what is left; a clip cut in two gives its right part a new id.
    std::optional<RecordingEdits> removing(double start, double end) const;
    // Removes one clip; at least one clip must remain.
    std::optional<RecordingEdits> removing(const QUuid& id) const;

    // The source pieces covering an edited range, in clip order; pieces under a frame are left out.
    QList<RecordingEditSegment> slices(double start, double end) const;
    std::optional<double> timelineStart(const QUuid& id) const;
    // The clips, merged where one continues the previous one in source time.
    QList<RecordingEditSegment> contiguousSourceRuns() const;

    // Source time shown at an edited time; none outside the edited timeline (its end included).
    std::optional<double> sourceTime(double edited) const;
    // Edited time at which a source instant is shown; none for an instant in no clip.
    std::optional<double> editedTime(double source) const;

    // Keys "sourceDuration", "frameRate", "segments", all required; no range checks.
    Json::Ordered toJson() const;
    static RecordingEdits fromJson(const Json::Ordered& object);

    static QString invalidSentence();
    static QString changedSentence();

private:
    // One frame, or the whole source when that is shorter: the shortest clip there may be.
    double minimumLength() const;

    double sourceDuration_;
    double frameRate_;
};

} // namespace vesk
