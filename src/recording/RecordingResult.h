#pragma once

#include <QStringList>

#include <optional>

namespace vesk {

// The finished videos of a recording, in the order in which they enter the library, and what went partly
// wrong on the way, shown after the result.
struct RecordingResult {
    QStringList files;
    std::optional<QString> warning;

    bool operator==(const RecordingResult&) const = default;
};

} // namespace vesk
