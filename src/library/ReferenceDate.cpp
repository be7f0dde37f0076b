/*
 * Shifts between Unix time and the reference date by a fixed offset, so Unix second 978307201.5
 * becomes 1.5; the way back rounds to whole milliseconds.
 */
#include "library/ReferenceDate.h"

#include <cmath>

namespace vesk {

double ReferenceDate::now()
{
    return fromDateTime(QDateTime::currentDateTimeUtc());
}

double ReferenceDate::fromDateTime(const QDateTime& date)
{
    return static_cast<double>(date.toMSecsSinceEpoch()) / 1000.0 - unixOffset;
}

QDateTime ReferenceDate::toDateTime(double seconds)
{
    return QDateTime::fromMSecsSinceEpoch(std::llround((seconds + unixOffset) * 1000.0), Qt::UTC);
}

} // namespace vesk
