#include "platform/PlatformError.h"

#include <cerrno>
#include <cstring>

namespace vesk {

PlatformError::PlatformError(const QString& sentence, std::error_code code)
    : std::runtime_error(sentence.toStdString())
    , code_(code)
{
}

QString PlatformError::reason(int errnum)
{
    const int err = errnum > 0 ? errnum : EIO;
    // A full disk is said in the user's words; the system's text names a "device".
    return err == ENOSPC ? QStringLiteral("the disk is full")
           : err == EDQUOT ? QStringLiteral("your disk quota is used up")
                           : QString::fromLocal8Bit(std::strerror(err));
}

PlatformError PlatformError::fromErrno(int errnum, const QString& operation)
{
    const int err = errnum > 0 ? errnum : EIO;
    return PlatformError(QStringLiteral("Could not %1: %2.").arg(operation, reason(err)),
                         std::error_code(err, std::generic_category()));
}

} // namespace vesk
