#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

namespace vesk {

// Dates written the way the user's locale writes them, for patterns Qt's locale data cannot build.
class DateText {
public:
    // Abbreviated month and day of month, no year and no time, in the locale's order ("Mar 14", "14. März").
    // The time is taken in the local time zone.
    static QString monthAndDay(const QDateTime& time, const QLocale& locale = QLocale());
    // The same with the year added when it is not the year of `now` ("Mar 14" this year, "Mar 14, 2025"
    // another), so that a date of another year, past or future, never passes for one of this year.
    static QString shortDate(const QDateTime& time, const QDateTime& now = QDateTime::currentDateTime(),
                             const QLocale& locale = QLocale());
};

} // namespace vesk
