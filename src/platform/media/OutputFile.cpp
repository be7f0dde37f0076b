/*
 * Writes a file under no name or a hidden one and renames it onto the target at the end, so until
 * then the target keeps what it had. The constructor settles which way is used, and `unnamed_ >=
 * 0` tells the other methods. Writers open path() themselves; commit() then flushes the file,
 * links an unnamed one to a hidden name, renames it and syncs the folder.
 */
#include "platform/media/OutputFile.h"

#include "platform/PlatformError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <fcntl.h>
#include <unistd.h>

namespace vesk::media {

namespace {

const QLatin1String hiddenPrefix(".vesk-write-");
constexpr qsizetype uuidLength = 36;
// Bytes of the target's name a hidden name carries at most, well within a file name's 255.
constexpr qsizetype longestTargetName = 150;

// The name works only within this process and while the descriptor is open.
QByteArray procPath(int fd)
{
    return "/proc/self/fd/" + QByteArray::number(fd);
}

// A new or renamed entry is sure to outlast a power loss only once its folder is synced. Failures
// are ignored: both callers have synced the file itself by then.
void syncFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

OutputFile::OutputFile(const QString& target, const QString& extension, const QString& what, bool visible, unsigned mode)
    : target_(target)
    , extension_(extension)
    , what_(what)
{
    const QString folder = QFileInfo(target).absolutePath();
    if (!visible) {
        unnamed_ = ::open(QFile::encodeName(folder).constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode_t(mode));
        if (unnamed_ >= 0) return;
        // The file system has no unnamed files: a hidden name instead.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            throw PlatformError::fromErrno(errno, QStringLiteral("create %1 %2").arg(what, target));
        }
    }
    hidden_ = newHiddenPath();
    // O_EXCL makes a clash of names fail instead of opening a file that exists. The descriptor is
    // not kept, as writers open the file by path().
    const int fd = ::open(QFile::encodeName(hidden_).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode_t(mode));
    if (fd < 0) {
        const int error = errno;
        hidden_.clear();
        throw PlatformError::fromErrno(error, QStringLiteral("create %1 %2").arg(what, target));
    }
    ::close(fd);
}

OutputFile::~OutputFile()
{
    if (unnamed_ >= 0) ::close(unnamed_);
    if (synced_ >= 0) ::close(synced_);
    if (!committed_ && !hidden_.isEmpty()) QFile::remove(hidden_);
}

// Target "Trip.1.mov" with extension "mp4" gives a name ending in "-Trip.1.mp4". Length is
// measured in encoded bytes, as file systems count them: prefix 12, UUID 36, dash 1 and at most
// 150 make 199 before the extension.
QString OutputFile::newHiddenPath() const
{
    const QFileInfo target(target_);
    QString name = hiddenPrefix + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    // The target's name goes along where it fits, so that what a killed writer left tells what it was.
    const QString base = target.completeBaseName();
    if (!base.isEmpty() && QFile::encodeName(base).size() <= longestTargetName) name += QLatin1Char('-') + base;
    return QDir(target.absolutePath()).filePath(name + QLatin1Char('.') + extension_);
}

QString OutputFile::path() const
{
    return unnamed_ >= 0 ? QFile::decodeName(procPath(unnamed_)) : hidden_;
}

QByteArray OutputFile::url() const
{
    return "file:" + QFile::encodeName(path());
}

void OutputFile::commit()
{
    const QString operation = QStringLiteral("move %1 into place at %2").arg(what_, target_);
    if (unnamed_ >= 0) {
        if (::fsync(unnamed_) != 0) throw PlatformError::fromErrno(errno, operation);
        // An unnamed file gets a name only by a link; a hidden one first, so the target is replaced in one step.
        hidden_ = newHiddenPath();
        // AT_SYMLINK_FOLLOW links the file behind the /proc entry, not the entry itself.
        if (::linkat(AT_FDCWD, procPath(unnamed_).constData(), AT_FDCWD, QFile::encodeName(hidden_).constData(),
                     AT_SYMLINK_FOLLOW) != 0) {
            const int error = errno;
            // No such name was made, so the destructor must not try to remove it.
            hidden_.clear();
            throw PlatformError::fromErrno(error, operation);
        }
    } else {
        const int fd = ::open(QFile::encodeName(hidden_).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) throw PlatformError::fromErrno(errno, operation);
        const int synced = ::fsync(fd);
        // Saved at once, since close() may overwrite errno.
        const int error = errno;
        ::close(fd);
        if (synced != 0) throw PlatformError::fromErrno(error, operation);
    }
    // Both names lie in one folder, so the rename replaces the target atomically. If it fails,
    // hidden_ stays set and the destructor removes the file.
    if (::rename(QFile::encodeName(hidden_).constData(), QFile::encodeName(target_).constData()) != 0) {
        throw PlatformError::fromErrno(errno, operation);
    }
    committed_ = true;
    syncFolder(QFileInfo(target_).absolutePath());
}

void OutputFile::syncWritten()
{
    const QString operation = QStringLiteral("write %1 %2").arg(what_, target_);
    if (unnamed_ >= 0) {
        if (::fdatasync(unnamed_) != 0) throw PlatformError::fromErrno(errno, operation);
        return;
    }
    // The descriptor stays open for later calls; the hidden name does not change between them, so
    // its folder is synced only at the first.
    const bool first = synced_ < 0;
    if (first) {
        synced_ = ::open(QFile::encodeName(hidden_).constData(), O_RDONLY | O_CLOEXEC);
        if (synced_ < 0) throw PlatformError::fromErrno(errno, operation);
    }
    if (::fdatasync(synced_) != 0) throw PlatformError::fromErrno(errno, operation);
    if (first) syncFolder(QFileInfo(hidden_).absolutePath());
}

bool OutputFile::isHiddenName(const QString& fileName)
{
    return fileName.startsWith(hiddenPrefix);
}

QString OutputFile::targetOfHiddenName(const QString& fileName)
{
    if (!isHiddenName(fileName)) return {};
    const QString rest = QFileInfo(fileName.mid(hiddenPrefix.size())).completeBaseName();
    // A UUID followed by "-Trip" has that dash at index 36 and gives "Trip"; a bare UUID is only
    // 36 long and gives nothing.
    if (rest.size() <= uuidLength + 1 || rest.at(uuidLength) != QLatin1Char('-')) return {};
    return rest.mid(uuidLength + 1);
}

} // namespace vesk::media
