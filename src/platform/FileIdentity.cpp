/*
 * Resolves a path, inspects what it leads to and reduces that to a size and a date.
 */
#include "platform/FileIdentity.h"

#include "platform/PlatformError.h"

#include <QFile>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include <sys/stat.h>

namespace vesk {

namespace {

// Seconds from the Unix epoch to 2001-01-01 00:00:00 UTC.
constexpr qint64 referenceDate = 978307200;

} // namespace

std::optional<FileIdentity> FileIdentity::of(const QString& path)
{
    char resolved[PATH_MAX];
    if (!::realpath(QFile::encodeName(path).constData(), resolved)) {
        throw PlatformError::fromErrno(errno, QStringLiteral("inspect %1").arg(path));
    }
    struct stat info {};
    if (::stat(resolved, &info) != 0) throw PlatformError::fromErrno(errno, QStringLiteral("inspect %1").arg(path));
    if (!S_ISREG(info.st_mode)) return std::nullopt;
    // Unix time 978307201.5 gives 1.5, and 978307199.5 gives -0.5. Whole seconds are subtracted as
    // integers, so the large epoch value never costs the fraction its precision.
    return FileIdentity{static_cast<qint64>(info.st_size),
                        static_cast<double>(info.st_mtim.tv_sec - referenceDate) + static_cast<double>(info.st_mtim.tv_nsec) / 1e9};
}

} // namespace vesk
