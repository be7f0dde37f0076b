#pragma once

#include <QString>

namespace vesk {

// A selection start...end in seconds on a timeline of fixed length and frame rate.
class VideoTrimRange {
public:
    // The whole timeline: start 0, end the duration. Throws VeskError unless 0 < duration < 1e9; a frame rate
    // that is not a positive finite number becomes 30, and one above 240 becomes 240.
    VideoTrimRange(double duration, double frameRate);

    double duration() const { return duration_; }
    double frameRate() const { return frameRate_; }

    double start = 0;
    double end = 0;

    // Typed bounds as timecodes: both are read, brought onto the frame grid (or onto 0 and the duration when
    // within half a millisecond of it) and stored only when the result lies inside the timeline and keeps at
    // least a frame, or the whole timeline when that is shorter. False leaves the range unchanged.
    bool setTextRange(const QString& startText, const QString& endText);

    bool operator==(const VideoTrimRange&) const = default;

    static QString noDurationSentence();

private:
    double snapped(double time) const;

    double duration_;
    double frameRate_;
};

} // namespace vesk
