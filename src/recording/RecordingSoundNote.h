#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace vesk {

// Marks when a take's sound began: an empty file beside the sound ("sound-<UUID>.started"), made just before the
// sound file and the take's first part. A restart cut short by a crash leaves the sound of two takes in the work
// folder; parts name their take's sound in their own notes, and only in a folder from before they did does the
// recovery give each part the sound begun last before the part was last written, both read from the file
// system's own clock.
class RecordingSoundNote {
public:
    // The note of the take sound whose file is, or is being written to, `soundURL`.
    static QString path(const QString& soundURL);
    // Makes the note. Throws PlatformError.
    static void write(const QString& soundURL);
    // When the sound began; none when it has no note.
    static std::optional<QDateTime> started(const QString& soundURL);
};

} // namespace vesk
