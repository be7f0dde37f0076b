/*
 * Wraps POSIX file calls, turning failures into exceptions that name the path in question. Reads
 * and copies open their source through openReadable, which accepts nothing but regular files, and
 * byte writes go through writeFully, which finishes short writes. A replacement passes through
 * PreparedWrite: its constructor fills a temporary file beside the target, append may add more,
 * and commit flushes, closes and renames it, in that order. Apart from that object's descriptor
 * and flag, the methods share no state but the file system itself.
 */
#include "library/Files.h"

#include "library/FileDescriptor.h"
#include "library/UuidText.h"
#include "library/VeskError.h"
#include "platform/PlatformError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <utility>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vesk {

namespace {

// The result is a temporary at most call sites, so its constData() is good only until the end of
// the calling expression. copyRegularFileAt keeps a named copy because it needs the bytes twice.
QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

// Without blocking: a pipe put in a file's place is refused by the type check instead of hanging the open.
int openReadable(const QString& path)
{
    const int fd = ::open(encoded(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // O_NOFOLLOW reports a symbolic link in the last place of the path as ELOOP, so a link
        // gets the same sentence as other items that are not regular files.
        if (errno == ELOOP) {
            throw VeskError(QStringLiteral("Expected a regular file at %1. It was left untouched.").arg(path));
        }
        throw PlatformError::fromErrno(errno, QStringLiteral("read %1").arg(path));
    }
    // The type is asked of the open descriptor, not of the path, so the answer is about the very
    // file that will be read, even if the name is given to another one meanwhile.
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        // close may overwrite errno, so the cause is kept first.
        const int err = errno;
        ::close(fd);
        throw PlatformError::fromErrno(err, QStringLiteral("read %1").arg(path));
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        throw VeskError(QStringLiteral("Expected a regular file at %1. It was left untouched.").arg(path));
    }
    return fd;
}

// write may take fewer bytes than offered, so both data and size move on by what it took: of 10
// bytes with 4 written, the next round offers the 6 from data + 4. A size of zero writes nothing.
void writeFully(int fd, const char* data, qint64 size, const QString& path)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(size));
        if (written < 0) {
            if (errno == EINTR) continue;
            throw PlatformError::fromErrno(errno, QStringLiteral("write %1").arg(path));
        }
        data += written;
        size -= written;
    }
}

// Copies from the current offset of one descriptor to that of the other until the source ends. The
// null offsets make copy_file_range advance both descriptors, so a fallback in the middle goes on
// where the last range stopped.
void copyContent(int from, int to, const QString& target)
{
    // copy_file_range lets the file system share or clone blocks; fall back to plain reads and writes.
    bool useRange = true;
    QByteArray buffer;
    for (;;) {
        if (useRange) {
            const ssize_t copied = ::copy_file_range(from, nullptr, to, nullptr, 1 << 30, 0);
            if (copied > 0) continue;
            if (copied == 0) return;
            if (errno == EINTR) continue;
            // These errors mean that this way of copying is not available here; others, such as a
            // full disk, would also stop plain writes and are thrown.
            if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP && errno != EPERM) {
                throw PlatformError::fromErrno(errno, QStringLiteral("write %1").arg(target));
            }
            useRange = false;
            // The buffer of 1 MiB is allocated only once the fallback is needed.
            buffer.resize(1 << 20);
        }
        const ssize_t got = ::read(from, buffer.data(), static_cast<size_t>(buffer.size()));
        if (got < 0) {
            if (errno == EINTR) continue;
            throw PlatformError::fromErrno(errno, QStringLiteral("read the copy source for %1").arg(target));
        }
        if (got == 0) return;
        writeFully(to, buffer.constData(), got, target);
    }
}

// Atomic writes put their bytes in ".<name>.<UUID>.tmp" beside the target.
QString temporaryPrefix(const QFileInfo& target)
{
    // For "notes.txt" this is ".notes.txt.". PreparedWrite and removeAtomicWriteLeftovers both
    // build on it, so a change here also changes which leftovers are found.
    return QStringLiteral(".%1.").arg(target.fileName());
}

// EINVAL and EROFS pass as success, since they tell that the descriptor does not support flushing
// rather than that data was lost.
void syncDescriptor(int fd, const QString& path)
{
    if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) {
        throw PlatformError::fromErrno(errno, QStringLiteral("flush %1 to disk").arg(path));
    }
}

} // namespace

Files::Kind Files::kind(const QString& path)
{
    struct stat info {};
    if (::lstat(encoded(path).constData(), &info) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return Kind::Absent;
        throw PlatformError::fromErrno(errno, QStringLiteral("inspect %1").arg(path));
    }
    if (S_ISREG(info.st_mode)) return Kind::Regular;
    if (S_ISDIR(info.st_mode)) return Kind::Directory;
    // A symbolic link ends here whatever it points to, because lstat describes the link itself.
    return Kind::Other;
}

bool Files::regularFileExists(const QString& path)
{
    switch (kind(path)) {
    case Kind::Absent:
        return false;
    case Kind::Regular:
        return true;
    default:
        throw VeskError(QStringLiteral("Expected a regular file at %1. It was left untouched.").arg(path));
    }
}

// A failed stat of whatever cause counts as false, whereas kind throws for causes other than a
// missing item or parent.
bool Files::exists(const QString& path)
{
    struct stat info {};
    return ::stat(encoded(path).constData(), &info) == 0;
}

QByteArray Files::readAll(const QString& path)
{
    return readUpTo(path, std::numeric_limits<qint64>::max());
}

QByteArray Files::readUpTo(const QString& path, qint64 maximum)
{
    FileDescriptor fd(openReadable(path));
    QByteArray content;
    struct stat info {};
    // The size is only a hint for the allocation. The loop below reads to the real end, so a file
    // that grows, shrinks or reports size 0 is still read correctly up to the maximum.
    if (::fstat(fd.get(), &info) == 0 && info.st_size > 0) {
        content.reserve(static_cast<qsizetype>(std::min<qint64>(info.st_size, maximum)));
    }
    char chunk[1 << 16];
    while (content.size() < maximum) {
        // With a maximum of 100000, full reads take 65536 bytes and then 34464, so the content
        // never exceeds the maximum.
        const auto wanted = static_cast<size_t>(std::min<qint64>(qint64(sizeof chunk), maximum - content.size()));
        const ssize_t got = ::read(fd.get(), chunk, wanted);
        if (got < 0) {
            if (errno == EINTR) continue;
            throw PlatformError::fromErrno(errno, QStringLiteral("read %1").arg(path));
        }
        if (got == 0) break;
        content.append(chunk, got);
    }
    return content;
}

bool Files::hasContent(const QString& path, const QByteArray& bytes)
{
    FileDescriptor fd(openReadable(path));
    char chunk[1 << 16];
    qsizetype offset = 0;
    for (;;) {
        const ssize_t got = ::read(fd.get(), chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR) continue;
            throw PlatformError::fromErrno(errno, QStringLiteral("read %1").arg(path));
        }
        // At the end of the file, a file that is only a beginning of the bytes has a smaller
        // offset and does not match.
        if (got == 0) return offset == bytes.size();
        // The length is compared first, which keeps memcmp from reading past the end of the bytes
        // when the file is longer.
        if (got > bytes.size() - offset || std::memcmp(chunk, bytes.constData() + offset, static_cast<size_t>(got)) != 0) return false;
        offset += got;
    }
}

void Files::copyRegularFile(const QString& source, const QString& target, unsigned mode)
{
    copyRegularFileAt(source, AT_FDCWD, target, mode);
}

void Files::copyRegularFileAt(const QString& source, int directory, const QString& target, unsigned mode)
{
    // Opened before the target is created, so a refused source leaves nothing behind.
    FileDescriptor from(openReadable(source));
    struct stat info {};
    if (::fstat(from.get(), &info) != 0) {
        throw PlatformError::fromErrno(errno, QStringLiteral("read %1").arg(source));
    }
    const QByteArray name = encoded(target);
    // O_EXCL makes an existing target fail here, before the try block, so the cleanup below
    // deletes only a file this call created.
    FileDescriptor to(::openat(directory, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode_t(mode)));
    if (to.get() < 0) {
        throw PlatformError::fromErrno(errno, QStringLiteral("create %1").arg(target));
    }
    try {
        copyContent(from.get(), to.get(), target);
        // Set after the content, because each write would renew the modification time. The access
        // time is carried over too.
        const struct timespec times[2] = {info.st_atim, info.st_mtim};
        if (::futimens(to.get(), times) != 0) {
            throw PlatformError::fromErrno(errno, QStringLiteral("keep the modification date of %1").arg(target));
        }
        syncDescriptor(to.get(), target);
        // Released first so that the destructor does not close the same number again; closed by
        // hand because close can still report a failed write.
        if (::close(to.release()) != 0) {
            throw PlatformError::fromErrno(errno, QStringLiteral("write %1").arg(target));
        }
    } catch (...) {
        ::unlinkat(directory, name.constData(), 0);
        throw;
    }
}

void Files::shareRegularFile(const QString& source, const QString& target)
{
    // A link made without following a symbolic link would name the link, so only a regular file is linked;
    // anything else goes to the copy, which refuses it with its own sentence.
    if (kind(source) == Kind::Regular && ::linkat(AT_FDCWD, encoded(source).constData(), AT_FDCWD, encoded(target).constData(), 0) == 0) {
        return;
    }
    // Also reached when linkat fails for whatever reason. If the target already exists, the copy
    // fails on it too and reports that.
    copyRegularFile(source, target);
}

void Files::writeAtomically(const QString& path, const QByteArray& bytes, unsigned mode)
{
    writeAtomically(path, QList<QByteArrayView>{bytes}, mode);
}

void Files::writeAtomically(const QString& path, const QList<QByteArrayView>& pieces, unsigned mode)
{
    // The object lives until the end of this statement, so when commit throws before the rename,
    // its destructor deletes the temporary file.
    PreparedWrite(path, pieces, mode).commit();
}

Files::PreparedWrite::PreparedWrite(const QString& path, const QList<QByteArrayView>& pieces, unsigned mode)
    : path_(path)
{
    const QFileInfo info(path);
    // The same folder keeps both names on one file system, as rename needs, and the UUID keeps two
    // writes of one path from sharing a temporary file.
    temporary_ = join(info.absolutePath(), temporaryPrefix(info) + newUuidText() + QStringLiteral(".tmp"));
    fd_ = ::open(encoded(temporary_).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode_t(mode));
    if (fd_ < 0) {
        throw PlatformError::fromErrno(errno, QStringLiteral("write %1").arg(path));
    }
    // The destructor does not run for an object whose constructor throws, so the descriptor and
    // the file are cleaned up here.
    try {
        for (const QByteArrayView piece : pieces) writeFully(fd_, piece.data(), piece.size(), path);
    } catch (...) {
        ::close(fd_);
        ::unlink(encoded(temporary_).constData());
        throw;
    }
    // Only a head start for the flush in commit; a file system that cannot do it just flushes later.
    (void)::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
}

// After a successful commit neither step applies: fd_ is -1 and committed_ is true. After a failed
// flush both do, and the target keeps its old content.
Files::PreparedWrite::~PreparedWrite()
{
    if (fd_ >= 0) ::close(fd_);
    if (!committed_) ::unlink(encoded(temporary_).constData());
}

// Usable only before commit, which gives up the descriptor. When it throws, part of the bytes may
// already be in the temporary file.
void Files::PreparedWrite::append(QByteArrayView bytes)
{
    writeFully(fd_, bytes.data(), bytes.size(), path_);
}

void Files::PreparedWrite::commit(bool flushFolder)
{
    // Flushed before the rename; otherwise a crash could leave the target's name on content that
    // never reached the disk.
    syncDescriptor(fd_, path_);
    // fd_ becomes -1 before the result is known, so the destructor does not close it a second time
    // after a failure.
    if (::close(std::exchange(fd_, -1)) != 0) {
        throw PlatformError::fromErrno(errno, QStringLiteral("write %1").arg(path_));
    }
    // Inside the nested class this name finds Files::rename, which throws, not the C function. A
    // throw leaves committed_ false, so the temporary file is deleted.
    rename(temporary_, path_);
    committed_ = true;
    if (!flushFolder) return;
    // The rename is the replacement: once it happened, reporting a failed folder flush would make callers
    // act as if the old content were still in place.
    try {
        syncDirectory(QFileInfo(path_).absolutePath());
    } catch (const PlatformError&) {
    }
}

void Files::removeAtomicWriteLeftovers(const QString& path)
{
    const QFileInfo info(path);
    const QString prefix = temporaryPrefix(info);
    // The names start with a dot, so they are listed only with QDir::Hidden.
    const QStringList names = QDir(info.absolutePath()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        const QString leftover = join(info.absolutePath(), name);
        // QDir::Files also lists links to files; kind sees the link itself and so leaves it alone.
        if (name.startsWith(prefix) && name.endsWith(QStringLiteral(".tmp")) && kind(leftover) == Kind::Regular) {
            removeFile(leftover);
        }
    }
}

void Files::createPrivateDirectories(const QString& path)
{
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QStringList missing;
    QString current = absolute;
    // Walks up to the first item that exists, putting parents in front: for /a/b/c with only /a
    // present, missing becomes /a/b, /a/b/c, the order mkdir needs.
    while (!current.isEmpty() && kind(current) == Kind::Absent) {
        missing.prepend(current);
        const QString parent = QFileInfo(current).path();
        if (parent == current) break;
        current = parent;
    }
    for (const QString& folder : missing) {
        // EEXIST is accepted because another process may have created the folder since the walk.
        if (::mkdir(encoded(folder).constData(), 0700) != 0 && errno != EEXIST) {
            throw PlatformError::fromErrno(errno, QStringLiteral("create the folder %1").arg(folder));
        }
    }
    // Checks the outcome for folders found and created alike. stat follows links, so a link to a
    // folder is accepted, while a file at the path is reported as ENOTDIR.
    struct stat info {};
    if (::stat(encoded(absolute).constData(), &info) != 0) {
        throw PlatformError::fromErrno(errno, QStringLiteral("create the folder %1").arg(absolute));
    }
    if (!S_ISDIR(info.st_mode)) {
        throw PlatformError::fromErrno(ENOTDIR, QStringLiteral("create the folder %1").arg(absolute));
    }
}

// An existing file at the target is replaced in one step, which commit relies on. A move to
// another file system fails and throws.
void Files::rename(const QString& from, const QString& to)
{
    if (::rename(encoded(from).constData(), encoded(to).constData()) != 0) {
        throw PlatformError::fromErrno(errno, QStringLiteral("move %1 to %2").arg(from, to));
    }
}

void Files::renameWithoutReplacing(const QString& from, const QString& to)
{
    // The kernel checks and renames in one step, so a target that appears at the last moment is
    // not overwritten.
    if (::renameat2(AT_FDCWD, encoded(from).constData(), AT_FDCWD, encoded(to).constData(), RENAME_NOREPLACE) != 0) {
        throw PlatformError::fromErrno(errno, QStringLiteral("move %1 to %2").arg(from, to));
    }
}

// A file already gone counts as deleted. For a symbolic link, the link goes and its target stays.
void Files::removeFile(const QString& path)
{
    if (::unlink(encoded(path).constData()) != 0 && errno != ENOENT) {
        throw PlatformError::fromErrno(errno, QStringLiteral("delete %1").arg(path));
    }
}

void Files::removeRecursively(const QString& path)
{
    const Kind what = kind(path);
    if (what == Kind::Absent) return;
    // A link to a folder is not a Directory for kind, so it is unlinked here and the folder behind
    // it is not entered.
    if (what != Kind::Directory) {
        removeFile(path);
        return;
    }
    const QStringList entries = QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        removeRecursively(join(path, entry));
    }
    // rmdir takes only an empty folder, hence the entries first; one added meanwhile makes this
    // throw.
    if (::rmdir(encoded(path).constData()) != 0 && errno != ENOENT) {
        throw PlatformError::fromErrno(errno, QStringLiteral("delete %1").arg(path));
    }
}

void Files::syncFile(const QString& path)
{
    FileDescriptor fd(::open(encoded(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.get() < 0) {
        throw PlatformError::fromErrno(errno, QStringLiteral("flush %1 to disk").arg(path));
    }
    syncDescriptor(fd.get(), path);
}

// Flushing a folder makes the names created or renamed in it last through a crash, which flushing
// the files alone does not promise.
void Files::syncDirectory(const QString& path)
{
    FileDescriptor fd(::open(encoded(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0) {
        throw PlatformError::fromErrno(errno, QStringLiteral("flush %1 to disk").arg(path));
    }
    syncDescriptor(fd.get(), path);
}

QString Files::join(const QString& directory, const QString& name)
{
    // An absolute name is returned as it is, without the directory.
    return QDir(directory).filePath(name);
}

QString Files::replacingExtension(const QString& path, const QString& extension)
{
    const qsizetype nameStart = path.lastIndexOf(QLatin1Char('/')) + 1;
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // The dot must lie inside the name, neither first nor last. In "/a.b/clip" the name starts at
    // 5 and the dot is at 2, so the extension is added and the folder stays intact.
    const bool hasExtension = dot > nameStart && dot + 1 < path.size();
    return (hasExtension ? path.left(dot) : path) + QLatin1Char('.') + extension;
}

} // namespace vesk
