// What Vesk shows of a sentence a service sent.
#include "sharing/ServiceText.h"

#include "library/Graphemes.h"

#include <gtest/gtest.h>

using namespace vesk;

TEST(ServiceText, KeepsTheWordsButNoControlOverrideOrRunawayMarks)
{
    const struct {
        QString sent;
        QString shown;
    } cases[] = {
        {QStringLiteral("Quota exceeded."), QStringLiteral("Quota exceeded.")},
        {QStringLiteral("\x1b[31mRed\x1b[0m alert\x07"), QStringLiteral("[31mRed[0m alert")},
        {QStringLiteral("Line one\nline\ttwo\r"), QStringLiteral("Line one line two ")},
        {QStringLiteral("Invoice \u202Efdp.exe\u202C and \u2067isolate\u2069\u200E"), QStringLiteral("Invoice fdp.exe and isolate")},
        // Accents stacked as a script needs them, and the joiners that make one emoji of several.
        {QStringLiteral("Cr\u00e8me e\u0301\u0302 \U0001F469\u200D\U0001F4BB"), QStringLiteral("Cr\u00e8me e\u0301\u0302 \U0001F469\u200D\U0001F4BB")},
        {QStringLiteral("a") + QString(30000, QChar(0x0301)) + QStringLiteral(" b"), QStringLiteral("a") + QString(4, QChar(0x0301)) + QStringLiteral(" b")},
    };
    for (const auto& example : cases) {
        EXPECT_EQ(ServiceText::readable(example.sent), example.shown) << example.sent.left(40).toStdString();
    }
    const QString wordy = QString(1000, QLatin1Char('x'));
    EXPECT_EQ(Graphemes::count(ServiceText::readable(wordy)), 300);
}
