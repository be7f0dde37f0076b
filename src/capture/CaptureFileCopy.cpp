/*
 * Copies one file into a folder that is opened once and then used by descriptor, so the library
 * check, the rename and the flush all concern the same folder even if its path is swapped
 * meanwhile. Path comparisons come first and catch the plain cases; device and inode numbers then
 * catch a library reached by another spelling. The source must prove to be a regular file before
 * anything is created, and the copy takes its final name only after the last cancellation check.
 */
#include "capture/CaptureFileCopy.h"

#include "library/CancellationError.h"
#include "library/FileDescriptor.h"
#include "library/Files.h"
#include "library/UuidText.h"
#include "library/VeskError.h"
#include "platform/PlatformError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vesk {

namespace {

VeskError insideLibrary()
{
    return VeskError(QStringLiteral("Choose a location outside Vesk’s library to save a copy."));
}

// The path with symbolic links resolved; a path that does not exist stays as it is, cleaned.
QString canonical(const QString& path)
{
    const QString clean = QDir::cleanPath(path);
    char resolved[PATH_MAX];
    if (::realpath(QFile::encodeName(clean).constData(), resolved)) return QFile::decodeName(resolved);
    return clean;
}

// Whether the open folder is the library or lies anywhere below it. Walks the folder's real parents, so a
// path that reaches the library in another spelling, or a folder swapped after the path checks, is caught.
bool reachesLibrary(int folder, const struct stat& library, const QString& path)
{
    // The walk closes each descriptor as it climbs, so it works on a duplicate and leaves the
    // caller's folder open for the copy and the rename.
    FileDescriptor current(::dup(folder));
    if (current.get() < 0) throw PlatformError::fromErrno(errno, QStringLiteral("read the folder %1").arg(path));
    for (int depth = 0; depth < 4096; ++depth) {
        struct stat here {};
        if (::fstat(current.get(), &here) != 0) {
            throw PlatformError::fromErrno(errno, QStringLiteral("read the folder %1").arg(path));
        }
        // Device and inode together identify a folder however its path is spelled.
        if (here.st_dev == library.st_dev && here.st_ino == library.st_ino) return true;
        const int parent = ::openat(current.get(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (parent < 0) throw PlatformError::fromErrno(errno, QStringLiteral("read the folders above %1").arg(path));
        struct stat above {};
        const bool statted = ::fstat(parent, &above) == 0;
        // Kept before reset(), because closing the old descriptor may change errno.
        const int statError = errno;
        current.reset(parent);
        if (!statted) throw PlatformError::fromErrno(statError, QStringLiteral("read the folders above %1").arg(path));
        // The parent of the root is the root itself, so an unchanged identity ends the climb.
        if (above.st_dev == here.st_dev && above.st_ino == here.st_ino) return false;  // the root
    }
    throw PlatformError::fromErrno(ELOOP, QStringLiteral("read the folders above %1").arg(path));
}

void checkCancelled(const std::function<bool()>& isCancelled)
{
    // An empty function means the copy cannot be cancelled.
    if (isCancelled && isCancelled()) throw CancellationError();
}

} // namespace

void CaptureFileCopy::write(const QUrl& source, const QUrl& destination, const QUrl& library,
                            const std::function<bool()>& isCancelled)
{
    if (!source.isLocalFile() || !destination.isLocalFile()) throw insideLibrary();
    const QFileInfo target(QDir::cleanPath(destination.toLocalFile()));
    const QString name = target.fileName();
    // cleanPath drops a trailing slash, so "/home/u/" gives the name "u"; a bare "/" leaves no
    // name and is refused.
    if (name.isEmpty()) throw insideLibrary();

    const QString s = canonical(source.toLocalFile());
    const QString p = canonical(target.path());
    // realpath fails for a file that does not exist yet, so the folder is resolved before the name
    // is added: with /a linked to /lib, a new /a/x.png becomes /lib/x.png. A destination that is a
    // link to the source resolves to the source and is refused.
    const QString d = canonical(p + QLatin1Char('/') + name);
    const QString l = canonical(library.isLocalFile() ? library.toLocalFile() : library.path());
    // The added slash keeps siblings apart: with the library at /a/Lib, /a/Lib/x is refused here
    // but /a/Lib2/x is not.
    if (s == d || d == l || d.startsWith(l + QLatin1Char('/'))) throw insideLibrary();

    const FileDescriptor folder(::open(QFile::encodeName(p).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0) throw PlatformError::fromErrno(errno, QStringLiteral("open the folder %1").arg(p));
    struct stat libraryInfo {};
    // A library folder that does not exist cannot hold the destination, so the walk is skipped;
    // any other failure leaves that unknown and stops the save.
    if (::stat(QFile::encodeName(l).constData(), &libraryInfo) == 0) {
        if (reachesLibrary(folder.get(), libraryInfo, p)) throw insideLibrary();
    } else if (errno != ENOENT && errno != ENOTDIR) {
        throw PlatformError::fromErrno(errno, QStringLiteral("read the library folder %1").arg(l));
    }

    struct stat sourceInfo {};
    if (::lstat(QFile::encodeName(s).constData(), &sourceInfo) != 0) {
        if (errno != ENOENT && errno != ENOTDIR) throw PlatformError::fromErrno(errno, QStringLiteral("read %1").arg(s));
        // A mode of zero is no regular file, so a missing source gets the same message as one that
        // is now a folder.
        sourceInfo.st_mode = 0;
    }
    if (!S_ISREG(sourceInfo.st_mode)) throw VeskError(QStringLiteral("The saved capture is no longer available."));

    checkCancelled(isCancelled);
    // The temporary file lies in the destination's own folder because a rename replaces a file in
    // one step only within a file system; the fresh UUID keeps simultaneous saves apart.
    const QString temporary = QStringLiteral(".vesk-save-") + newUuidText();
    const QByteArray temporaryName = QFile::encodeName(temporary);
    // A copy in a folder of the user's choice is created as other programs create theirs.
    Files::copyRegularFileAt(s, folder.get(), temporary, 0666);
    try {
        checkCancelled(isCancelled);
        if (::renameat(folder.get(), temporaryName.constData(), folder.get(), QFile::encodeName(name).constData()) != 0) {
            throw PlatformError::fromErrno(errno, QStringLiteral("save the copy as %1").arg(d));
        }
    } catch (...) {
        ::unlinkat(folder.get(), temporaryName.constData(), 0);
        throw;
    }
    // The rename is the save; a failed folder flush afterwards does not undo it.
    ::fsync(folder.get());
}

} // namespace vesk
