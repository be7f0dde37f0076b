#pragma once

#include "library/Json.h"
#include "recording/capture/RecordingPointerOptions.h"
#include "recording/capture/RecordingPointerSection.h"

#include <QList>
#include <QString>

#include <optional>

namespace vesk {

// The recorded cursor of one video: where the pointer was, whether it was inside the picture, and when a
// button went down, on the video's own timeline, plus the drawing options in force when it was recorded.
struct RecordingPointerTrack {
    static constexpr double maximumDuration = 21'600;
    static constexpr int maximumSections = 512;
    static constexpr int maximumSamples = 300'000;
    static constexpr int maximumClicks = 100'000;

    double duration = 0;
    QList<RecordingPointerSection> sections;
    RecordingPointerOptions defaultOptions;

    bool operator==(const RecordingPointerTrack&) const = default;

    // Checks every limit, section by section, and with a duration also that the track belongs to a video of
    // that length (within 0.0001 s). Throws VeskError with invalidSentence() on the first failure.
    void validate(std::optional<double> videoDuration = std::nullopt) const;

    // The content inside [start, end), moved so that start lands on at. Each piece opens with a sample at its
    // start holding the pointer as it was then; camera intervals are cut to the piece. Throws like validate.
    QList<RecordingPointerSection> sliced(double start, double end, double at) const;

    // Marks where the camera's picture shows over the video, [from, until) on the track's timeline, in each
    // section it meets, cut to the section: the cursor is drawn round the camera's square there.
    void showCamera(const CameraOverlayOptions& options, double from, double until);

    // The pointer at a time in one section's samples; none before the first sample. Without smoothing (or next
    // to an invisible or distant sample) the stored sample is returned with its own time; otherwise the blend
    // towards the next sample, carrying the asked time.
    static std::optional<RecordingPointerSample> position(const QList<RecordingPointerSample>& samples, double time,
                                                          bool smooth);

    // Keys "duration", "sections", "defaultOptions", all required; nothing is range-checked when read.
    Json::Ordered toJson() const;
    static RecordingPointerTrack fromJson(const Json::Ordered& object);

    static QString invalidSentence();
};

} // namespace vesk
