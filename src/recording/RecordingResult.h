#pragma once

#include <QStringList>

#include <optional>

namespace vesk {

// The finished videos of a recording, in the order in which they enter the library, and what went partly
// wrong on the way, shown after the result.
struct RecordingResult {
    QStringList files;
    std::optional<QString> warning;
    // The take's sound, when it could not be put under every file: it stays where it is, and so does its folder.
    std::optional<QString> keptSound;

    bool operator==(const RecordingResult&) const = default;
};

} // namespace vesk
