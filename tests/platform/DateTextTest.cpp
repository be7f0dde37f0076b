#include "platform/DateText.h"

#include <gtest/gtest.h>

using vesk::DateText;

TEST(DateText, MonthAndDayFollowTheLocaleWithoutYearOrTime)
{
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
