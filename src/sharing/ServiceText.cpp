#include "sharing/ServiceText.h"

#include "library/Graphemes.h"
#include "ui/PlainText.h"

#include <QList>

namespace vesk::ServiceText {

namespace {

// Enough for every script's stacked accents and vowel signs.
constexpr int mostMarksOnALetter = 4;
constexpr qsizetype longestMessage = 300;

bool isMark(QChar::Category category)
{
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining
        || category == QChar::Mark_Enclosing;
}

} // namespace

QString readable(const QString& text)
{
    // What any outside text loses to be shown first (what would reorder it), then what a service's sentence
    // loses besides.
    const QString shown = PlainText::shown(text);
    QString kept;
    kept.reserve(std::min<qsizetype>(shown.size(), longestMessage * 4));
    int marks = 0;
    for (const char32_t scalar : shown.toUcs4()) {
        const QChar::Category category = QChar::category(scalar);
        if (scalar == U'\n' || scalar == U'\r' || scalar == U'\t') {
            kept += QLatin1Char(' ');
            marks = 0;
            continue;
        }
        // Joiners only shape emoji and scripts; every other format character can hide text.
        const bool joiner = scalar == 0x200C || scalar == 0x200D;
        if (category == QChar::Other_Control || (category == QChar::Other_Format && !joiner)) continue;
        if (isMark(category)) {
            if (++marks > mostMarksOnALetter) continue;
        } else if (!joiner) {
            marks = 0;
        }
        kept += QString::fromUcs4(&scalar, 1);
    }
    return Graphemes::prefix(kept, longestMessage);
}

} // namespace vesk::ServiceText
