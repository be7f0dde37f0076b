/*
 * Mounts a tmpfs of a chosen size on a folder, creating the folder first, and can fill it or turn
 * it read-only.
 */
#include "support/SmallDisk.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/mount.h>

namespace vesk::test {

SmallDisk::SmallDisk(const QString& folder, const QByteArray& size)
    : folder_(folder)
{
    QDir().mkpath(folder_);
    const QByteArray options = "size=" + size + ",mode=0700";
    mounted_ = ::mount("tmpfs", QFile::encodeName(folder_).constData(), "tmpfs", 0, options.constData()) == 0;
    if (!mounted_) {
        reason_ = QStringLiteral("no small file system can be mounted here: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
    }
}

// Call it only once mounted() is true: the loop stops when a write no longer succeeds, so the file
// grows to the size of the disk beneath it.
void SmallDisk::fill(qint64 spare) const
{
    QFile filler(QDir(folder_).filePath(QStringLiteral("filler")));
    // Unbuffered, so a full disk fails the write itself rather than a later flush.
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return;
    const QByteArray block(4096, 'x');
    while (filler.write(block) > 0) {
    }
    // Shrinking the file frees the spare room; a spare larger than the file empties it.
    filler.resize(std::max<qint64>(0, filler.size() - spare));
}

bool SmallDisk::makeReadOnly() const
{
    return mounted_ && ::mount(nullptr, QFile::encodeName(folder_).constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

SmallDisk::~SmallDisk()
{
    // A lazy unmount works even while files on it are still open.
    if (mounted_) ::umount2(QFile::encodeName(folder_).constData(), MNT_DETACH);
}

} // namespace vesk::test
