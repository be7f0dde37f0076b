/*
 * Checks the text DateText writes for a date in a given locale. The tests hand in the locale and,
 * for short dates, the current time, so the machine's own settings and clock do not decide the
 * result.
 */
#include "platform/DateText.h"

#include <gtest/gtest.h>

using vesk::DateText;

TEST(DateText, MonthAndDayFollowTheLocaleWithoutYearOrTime)
{
    // Half an hour before midnight, so a shift to a later time zone would show up as the 15th.
    const QDateTime time(QDate(2026, 3, 14), QTime(23, 30));
    struct Case {
        const char* locale;
        const char* text;
    };
    for (const Case& c : {Case{"en_US", "Mar 14"}, Case{"de_DE", "14. März"}, Case{"fr_FR", "14 mars"},
                          Case{"ja_JP", "3月14日"}, Case{"C", "Mar 14"}}) {
        EXPECT_EQ(DateText::monthAndDay(time, QLocale(QString::fromLatin1(c.locale))).toStdString(), c.text) << c.locale;
    }
}

TEST(DateText, ShortDatesNameTheYearOnlyOutsideTheCurrentOne)
{
    const QDateTime now(QDate(2026, 6, 1), QTime(12, 0));
    struct Case {
        QDate date;
        const char* locale;
        const char* text;
    };
    // Years ahead count like years behind: seen from 2026, both 2025 and 2100 are named.
    for (const Case& c : {Case{QDate(2026, 3, 14), "en_US", "Mar 14"}, Case{QDate(2025, 3, 14), "en_US", "Mar 14, 2025"},
                          Case{QDate(2100, 1, 1), "en_US", "Jan 1, 2100"}, Case{QDate(2025, 3, 14), "de_DE", "14. März 2025"}}) {
        const QDateTime time(c.date, QTime(12, 0));
        EXPECT_EQ(DateText::shortDate(time, now, QLocale(QString::fromLatin1(c.locale))).toStdString(), c.text)
            << c.date.toString(Qt::ISODate).toStdString() << " " << c.locale;
    }
}
