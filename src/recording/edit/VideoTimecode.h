#pragma once

#include <QString>

#include <optional>

namespace vesk {

// The one text form of a time in seconds in the recording editor, and its reader.
class VideoTimecode {
public:
    // "MM:SS.mmm" below an hour, "H:MM:SS.mmm" from an hour on, chosen on the rounded milliseconds; negative,
    // not-a-number, infinite or too large values show "00:00.000".
    static QString string(double seconds);

    // Seconds, "M:SS" or "H:MM:SS" with blanks allowed only around the whole text; none when refused.
    static std::optional<double> parse(const QString& text);
};

} // namespace vesk
