/*
 * Saves and restores a part's place in its recording as a small JSON note. write() leaves out
 * fields that hold their default, and read() puts those defaults back, so a note without them is
 * still valid. The start time is the one field written every time.
 */
#include "recording/RecordingPartNote.h"

#include "library/Files.h"
#include "library/Json.h"

#include <QFileInfo>

#include <limits>

namespace vesk {

QString RecordingPartNote::path(const QString& partURL)
{
    return Files::replacingExtension(partURL, QStringLiteral("take.json"));
}

void RecordingPartNote::write(const QString& partURL, const Place& place)
{
    Json::Ordered note = Json::Ordered::object();
    if (!place.sound.isEmpty()) note["sound"] = place.sound.toStdString();
    note["began"] = place.began;
    if (place.soundAwaited) note["soundAwaited"] = true;
    if (place.take > 0) note["take"] = place.take;
    if (place.heard > 0) note["heard"] = place.heard;
    Files::writeAtomically(path(partURL), Json::encode(note));
}

std::optional<RecordingPartNote::Place> RecordingPartNote::read(const QString& notePath)
{
    try {
        // A note is a few dozen bytes; anything much larger is not one.
        const Json::Ordered note = Json::parseOrdered(Files::readUpTo(notePath, 4096), QStringLiteral("The part note"));
        // An empty name passes the check below, since a take may have no sound.
        const QString sound = Json::optionalStringAt(note, "sound").value_or(QString());
        // Only a file beside the note.
        if (sound != QFileInfo(sound).fileName() || sound.startsWith(QLatin1Char('.'))) return std::nullopt;
        const qint64 take = Json::has(note, "take") ? Json::integerAt(note, "take") : 0;
        const qint64 heard = Json::has(note, "heard") ? Json::integerAt(note, "heard") : 0;
        // Checked while still 64 bits wide: 4294967297 cut down to int would typically become take
        // 1 and put the part in the wrong take.
        if (take < 0 || take > std::numeric_limits<int>::max() || heard < 0) return std::nullopt;
        return Place{sound, Json::integerAt(note, "began"), Json::has(note, "soundAwaited") && Json::booleanAt(note, "soundAwaited"),
                     int(take), heard};
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace vesk
