/*
 * Creates, finds, claims and deletes the folders that recordings work in. An exclusive flock on
 * the folder's own descriptor marks it as in use: create() and claim() take the lock and hand the
 * open descriptor to the object. candidates() goes by name alone, so claim() checks the rest
 * before a folder is taken over. The marker left by keep() moves a folder from what claim()
 * accepts to what kept() lists.
 */
#include "recording/RecordingWorkFolder.h"

#include "library/Files.h"
#include "library/UuidText.h"
#include "platform/PlatformError.h"
#include "recording/RecordingHandOver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUuid>

#include <algorithm>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vesk {

namespace {

const QLatin1String folderPrefix("Vesk-recording-");
// Beside the parts of a folder kept when adding the recording to the library failed.
const QLatin1String keptMarker(".vesk-kept");

// The length test rules out the braced form that QUuid also parses, and the last test rules out
// lower case, so an id has just one accepted spelling.
bool isWorkFolderName(const QString& name)
{
    const QString id = name.mid(folderPrefix.size());
    return name.startsWith(folderPrefix) && id.size() == 36 && !QUuid::fromString(id).isNull() && id == id.toUpper();
}

// Fails on a link or a plain file and leaves the reason in errno, which create() reports.
// Close-on-exec matters for the lock: a started program that inherited the descriptor would keep
// the folder locked.
int openFolder(const QString& path)
{
    return ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

} // namespace

RecordingWorkFolder::RecordingWorkFolder(QString path, int lock)
    : path_(std::move(path))
    , lock_(lock)
{
}

RecordingWorkFolder::~RecordingWorkFolder() = default;

QString RecordingWorkFolder::home()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)).filePath(QStringLiteral("Vesk"));
}

QStringList RecordingWorkFolder::places()
{
    return {home(), QDir::tempPath()};
}

std::unique_ptr<RecordingWorkFolder> RecordingWorkFolder::create(const QString& parent)
{
    Files::createPrivateDirectories(parent);
    const QString path = QDir(parent).filePath(folderPrefix + newUuidText());
    // Private, and never a folder or link someone else put there first.
    if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0) {
        throw PlatformError::fromErrno(errno, QStringLiteral("create the recording folder %1").arg(path));
    }
    FileDescriptor folder(openFolder(path));
    if (folder.get() < 0 || ::flock(folder.get(), LOCK_EX | LOCK_NB) != 0) {
        // Saved first, because rmdir may overwrite errno and the exception would then name the
        // wrong failure.
        const int error = errno;
        ::rmdir(QFile::encodeName(path).constData());
        throw PlatformError::fromErrno(error, QStringLiteral("create the recording folder %1").arg(path));
    }
    // Releasing passes the descriptor on still open; closing it here would drop the lock.
    return std::unique_ptr<RecordingWorkFolder>(new RecordingWorkFolder(path, folder.release()));
}

std::unique_ptr<RecordingWorkFolder> RecordingWorkFolder::claim(const QString& path)
{
    if (!isWorkFolderName(QDir(path).dirName())) return nullptr;
    FileDescriptor folder(openFolder(path));
    // Owner and mode are read through the descriptor, so they belong to the folder that gets
    // locked even if the path changes meanwhile. The mask includes the set-id and sticky bits:
    // 0700 passes, 02700 does not.
    struct stat status {};
    if (folder.get() < 0 || ::fstat(folder.get(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::geteuid()
        || (status.st_mode & 07777) != 0700) {
        return nullptr;
    }
    // Held by a running recording, or by another Vesk recovering it now.
    if (::flock(folder.get(), LOCK_EX | LOCK_NB) != 0) return nullptr;
    // Looked for only under the lock, so a marker made by the previous holder before it let go is
    // seen.
    if (::faccessat(folder.get(), keptMarker.data(), F_OK, AT_SYMLINK_NOFOLLOW) == 0) return nullptr;
    return std::unique_ptr<RecordingWorkFolder>(new RecordingWorkFolder(path, folder.release()));
}

QStringList RecordingWorkFolder::candidates(const QString& parent)
{
    QStringList found;
    const QDir folder(parent);
    for (const QString& name : folder.entryList({folderPrefix + QLatin1Char('*')}, QDir::Dirs | QDir::Hidden | QDir::System)) {
        if (isWorkFolderName(name)) found.append(folder.filePath(name));
    }
    return found;
}

QStringList RecordingWorkFolder::kept(const QString& parent)
{
    QList<std::pair<qint64, QString>> found;
    for (const QString& path : candidates(parent)) {
        FileDescriptor folder(openFolder(path));
        struct stat status {};
        if (folder.get() < 0 || ::fstat(folder.get(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::geteuid()
            || ::faccessat(folder.get(), keptMarker.data(), F_OK, AT_SYMLINK_NOFOLLOW) != 0) {
            continue;
        }
        // Seconds and nanoseconds become one sortable number: 5 s and 20 ns give 5,000,000,020.
        // Making the marker changes the folder's modification time, so a newly kept folder sorts
        // first.
        found.append({qint64(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec, path});
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    QStringList newestFirst;
    for (const auto& [time, path] : found) newestFirst.append(path);
    return newestFirst;
}

// Climbs from the file's folder to the first one lying directly in one of places(), and that
// folder alone decides. With /tmp as a place, a file in /tmp/Vesk-recording-<UUID>/a starts at a,
// moves up once and passes by the name; a file directly in /tmp reaches the root and gives false.
bool RecordingWorkFolder::holds(const QString& file)
{
    QStringList parents;
    for (const QString& place : places()) {
        const QString canonical = QFileInfo(place).canonicalFilePath();
        // A place that does not exist has an empty canonical path; kept in the list, it would
        // match any missing folder met on the climb.
        if (!canonical.isEmpty()) parents.append(canonical);
    }
    QFileInfo folder(QFileInfo(file).absolutePath());
    while (!folder.isRoot() && !parents.isEmpty()) {
        if (parents.contains(QFileInfo(folder.absolutePath()).canonicalFilePath())) {
            return !folder.isSymLink() && isWorkFolderName(folder.fileName());
        }
        folder = QFileInfo(folder.absolutePath());
    }
    return false;
}

void RecordingWorkFolder::keep()
{
    // Opened relative to the locked descriptor, so the marker lands in the folder held. An
    // existing marker is simply opened again.
    const int fd = ::openat(lock_.get(), keptMarker.data(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);
}

void RecordingWorkFolder::remove()
{
    remove(path_);
}

void RecordingWorkFolder::remove(const QString& path)
{
    // The hand-over goes last: a kill on the way leaves it, and the next start finds every video of the folder
    // already in the library rather than recovering again what is left.
    const QString handOver = RecordingHandOver::path(path);
    for (const QFileInfo& entry : QDir(path).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (entry.fileName() == QFileInfo(handOver).fileName()) continue;
        // isDir() follows links, so a link to a directory is told apart here and only the link is
        // deleted, not what it points to.
        if (entry.isDir() && !entry.isSymLink()) QDir(entry.filePath()).removeRecursively();
        else QFile::remove(entry.filePath());
    }
    QFile::remove(handOver);
    // Removes only an empty folder, so an entry that could not be deleted leaves the folder in
    // place.
    QDir().rmdir(path);
}

} // namespace vesk
