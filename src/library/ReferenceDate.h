#pragma once

#include <QDateTime>

namespace vesk {

// Dates in saved files are seconds since 2001-01-01 00:00:00 UTC.
class ReferenceDate {
public:
    static constexpr double unixOffset = 978307200.0;

    static double now();
    static double fromDateTime(const QDateTime& date);
    static QDateTime toDateTime(double seconds);
};

} // namespace vesk
