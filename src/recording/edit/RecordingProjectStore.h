#pragma once

#include "platform/FileIdentity.h"
#include "recording/edit/RecordingEditProject.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace vesk {

// The edit project beside a recording: its path with the extension replaced by "veskvideo", one JSON object of
// at most 131,072 bytes. Keeps no state; every call works on the caller's thread and only save() writes.
class RecordingProjectStore {
public:
    static constexpr qint64 maximumBytes = 131'072;

    static QString projectPath(const QString& recordingPath);

    // Keeping an unusable project: a new name beside it, the project's own name followed by ".recovered-" and
    // a new UUID.
    static QString recoveryPath(const QString& recordingPath);
    // Moves whatever is at the project's path, however unreadable, to a new recovery name, every byte kept.
    // Throws the system's error when it cannot be moved.
    static void setAside(const QString& recordingPath);
    // The recovered projects of this recording that are regular files, as full paths.
    static QStringList recoveredCopies(const QString& recordingPath);

    // Size and modification date of the regular file the path leads to after symbolic links, as the edit
    // project and the cursor file are stamped with. Anything but a regular file throws "The original recording
    // is unavailable."; a failed look-up throws the system's error.
    static FileIdentity identity(const QString& path);

    // The exact bytes of the project file; none when there is no file. Over the size limit throws "The saved
    // recording project is too large."; file-system errors are thrown as they come.
    static std::optional<QByteArray> rawData(const QString& recordingPath);

    // The decoded and validated project, checked against the recording's present identity; the default project
    // when there is no file, whatever the state of the recording. Never writes.
    static RecordingEditProject load(const QString& recordingPath);

    // Sets the version (4 with zooms, else 3 with cursor options, else 2), validates, stamps the recording's
    // identity when there are edits, and replaces the file in one step. Nothing is written on any failure.
    // Returns the bytes written: what the file holds unless another program has written it since.
    static QByteArray save(RecordingEditProject project, const QString& recordingPath);

    // Keeps a project that cannot be saved in its place (Vesk is quitting) as a new recovered copy beside it,
    // or, when that cannot be written either (the recording's disk may be the full one), under the same name
    // in the temporary folder; the recording identity stays as the caller stamped it. Returns the copy's
    // path; throws the first failure when neither could be written.
    static QString keepCopy(RecordingEditProject project, const QString& recordingPath);

private:
    // The file's bytes, versioned and validated.
    static QByteArray encoded(RecordingEditProject project);
};

} // namespace vesk
