#pragma once

#include "library/FileDescriptor.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace vesk {

// A recording's work folder, "Vesk-recording-<UUID>" private to the user, with the lock that marks it as in use:
// held while this object lives, and let go by the system when the process dies. A folder nobody holds was left
// by a recording that never ended; the recovery at the next start may take it, unless it was kept on purpose.
class RecordingWorkFolder {
public:
    // Where new work folders go: "Vesk" in the user's cache folder. Not the temporary folder, which may be held
    // in memory (a long take would fill it) and is emptied at boot (a take kept for the user would be lost).
    static QString home();
    // Every folder that may hold work folders: home(), then the temporary folder where earlier versions made them.
    static QStringList places();
    // A new folder in `parent`, created exclusively; `parent` and its missing parents are made 0700. Throws
    // PlatformError.
    static std::unique_ptr<RecordingWorkFolder> create(const QString& parent);
    // The folder, when it is a work folder of this user (a real folder, owned by the user, 0700, not kept)
    // that no one holds; none otherwise.
    static std::unique_ptr<RecordingWorkFolder> claim(const QString& path);
    // Every name in `parent` that has the form of a work folder.
    static QStringList candidates(const QString& parent);
    // The work folders of this user in `parent` that were kept for the user to look into, the newest first.
    static QStringList kept(const QString& parent);
    // Whether the file lies in a work folder (not a link to one) in one of places(): a recorder's own file.
    static bool holds(const QString& file);

    ~RecordingWorkFolder();
    RecordingWorkFolder(const RecordingWorkFolder&) = delete;
    RecordingWorkFolder& operator=(const RecordingWorkFolder&) = delete;

    const QString& path() const { return path_; }

    // Marks the folder as kept for the user to look into: the recovery leaves it alone.
    void keep();
    // Deletes the folder and everything in it.
    void remove();
    // The same for the folder at `path`, held or not.
    static void remove(const QString& path);

private:
    RecordingWorkFolder(QString path, int lock);

    QString path_;
    FileDescriptor lock_;
};

} // namespace vesk
