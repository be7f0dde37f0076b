#include "library/VeskError.h"

namespace vesk {

VeskError::VeskError(const QString& sentence)
    : std::runtime_error(sentence.toStdString())
{
}

QString VeskError::sentence() const
{
    return QString::fromStdString(what());
}

QString describe(const std::exception& error)
{
    return QString::fromUtf8(error.what());
}

} // namespace vesk
