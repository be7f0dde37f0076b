/*
 * Follows symbolic links and keeps the set-user-ID, set-group-ID and sticky bits too.
 */
#include "support/ScopedUmask.h"

#include <QFile>

namespace vesk::test {

int ScopedUmask::permissions(const QString& path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

} // namespace vesk::test
