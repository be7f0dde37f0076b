#pragma once

#include <QString>

#include <optional>

namespace vesk {

// Where a part stands in its recording, written beside the part ("part-<UUID>.take.json") before the part's file
// is made: its take, the sound file of its take and when the part began on the computer's steady clock. A sound
// that comes later rewrites the note, so parts recorded before it still belong to the same take. A recording cut
// short by a crash is put back together from these, whatever the wall clock did meanwhile (a step of it during a
// restart's countdown would otherwise give parts to the wrong take).
class RecordingPartNote {
public:
    struct Place {
        // The file name of the take's sound, beside the part; empty for a take without sound.
        QString sound;
        // Nanoseconds of the steady clock when the part began: the parts of one folder are all recorded in one
        // run of one process, so the clock orders them.
        qint64 began = 0;
        // The take's sound was chosen but had not come when the note was written.
        bool soundAwaited = false;
        // The take the part belongs to, counted from 1 in its recording; 0 in a note from before parts said so.
        int take = 0;
        // Nanoseconds of the steady clock when the take's sound joined the part after it began; 0 when the part
        // had it from its start. The sound file is silent before then.
        qint64 heard = 0;
    };

    // The note of the part whose video is, or is being written to, `partURL`.
    static QString path(const QString& partURL);
    // Writes the note and puts it on the disk. Throws PlatformError.
    static void write(const QString& partURL, const Place& place);
    // The place a note gives; none when it is missing or unreadable.
    static std::optional<Place> read(const QString& notePath);
};

} // namespace vesk
