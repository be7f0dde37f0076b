#include "platform/PlatformError.h"

#include <cerrno>
#include <cstring>

namespace vesk {

PlatformError::PlatformError(const QString& sentence, std::error_code code)
    : std::runtime_error(sentence.toStdString())
    , code_(code)
{
}

PlatformError PlatformError::fromErrno(int errnum, const QString& operation)
{
    const int err = errnum > 0 ? errnum : EIO;
    return PlatformError(QStringLiteral("Could not %1: %2.").arg(operation, QString::fromLocal8Bit(std::strerror(err))),
                         std::error_code(err, std::generic_category()));
}

} // namespace vesk
