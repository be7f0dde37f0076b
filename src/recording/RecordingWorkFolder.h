#pragma once

#include "library/FileDescriptor.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace vesk {

// A recording's work folder, "Vesk-recording-<UUID>" in the temporary folder and private to the user, with
// the lock that marks it as in use: held while this object lives, and let go by the system when the process
// dies. A folder nobody holds was left by a recording that never ended; the recovery at the next start may
// take it, unless it was kept on purpose.
class RecordingWorkFolder {
public:
    // A new folder, created exclusively; throws PlatformError.
    static std::unique_ptr<RecordingWorkFolder> create(const QString& temporary);
    // The folder, when it is a work folder of this user (a real folder, owned by the user, 0700, not kept)
    // that no one holds; none otherwise.
    static std::unique_ptr<RecordingWorkFolder> claim(const QString& path);
    // Every name in `temporary` that has the form of a work folder.
    static QStringList candidates(const QString& temporary);

    ~RecordingWorkFolder();
    RecordingWorkFolder(const RecordingWorkFolder&) = delete;
    RecordingWorkFolder& operator=(const RecordingWorkFolder&) = delete;

    const QString& path() const { return path_; }

    // Marks the folder as kept for the user to look into: the recovery leaves it alone.
    void keep();
    // Deletes the folder and everything in it.
    void remove();

private:
    RecordingWorkFolder(QString path, int lock);

    QString path_;
    FileDescriptor lock_;
};

} // namespace vesk
