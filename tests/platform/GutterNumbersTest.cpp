#include "platform/recognition/GutterNumbers.h"

#include <gtest/gtest.h>

using namespace vesk;

namespace {

// A gutter's first words, 16 pixels high every 24 pixels, flush right at x = 40; the engine sure of each but those
// at `doubtful`, which may stand `shift` pixels aside and be `width` wide.
QList<std::optional<GutterNumbers::Word>> gutter(const QStringList& texts, const QList<qsizetype>& doubtful, int shift = 0, int width = 14)
{
    QList<std::optional<GutterNumbers::Word>> words;
    for (qsizetype n = 0; n < texts.size(); ++n) {
        const bool unsure = doubtful.contains(n);
        const int right = 40 + (unsure ? shift : 0);
        const int wide = unsure ? width : 14;
        words.append(GutterNumbers::Word{texts[n], QRect(right - wide + 1, 10 + 24 * int(n), wide, 16), unsure ? 0.5 : 0.95});
    }
    return words;
}

QStringList texts(const QList<std::optional<GutterNumbers::Word>>& words)
{
    QStringList result;
    for (const auto& word : words) result.append(word ? word->text : QString());
    return result;
}

} // namespace

TEST(GutterNumbers, ADoubtfulWordAmongNumbersThatCountUpIsTheNumberOfItsRow)
{
    struct Case {
        const char* what;
        QStringList read;
        QList<qsizetype> doubtful;
        int shift, width;
        QStringList expected;
    };
    const QList<Case> cases{
        {"two ones read as letters", {"8", "9", "10", "lil", "12"}, {3}, 0, 14, {"8", "9", "10", "11", "12"}},
        {"two doubtful rows in a row", {"7", "8", "9", "16", "ll", "12"}, {3, 4}, 0, 14, {"7", "8", "9", "10", "11", "12"}},
        {"too few numbers to be a gutter", {"10", "lil", "12", "13"}, {1}, 0, 14, {"10", "lil", "12", "13"}},
        {"numbers that do not count up with their rows", {"10", "12", "lil", "16", "18"}, {2}, 0, 14, {"10", "12", "lil", "16", "18"}},
        {"a row past the last number", {"1", "2", "3", "4", "Ss"}, {4}, 0, 14, {"1", "2", "3", "4", "Ss"}},
        {"a word out of the numbers' column", {"1", "2", "Ss", "4", "5"}, {2}, 30, 14, {"1", "2", "Ss", "4", "5"}},
        {"a word of code much wider than the numbers", {"1", "2", "return", "4", "5"}, {2}, 0, 60, {"1", "2", "return", "4", "5"}},
    };
    for (const Case& c : cases) {
        auto words = gutter(c.read, c.doubtful, c.shift, c.width);
        GutterNumbers::mend(words);
        EXPECT_EQ(texts(words), c.expected) << c.what;
    }
}

TEST(GutterNumbers, OnlyNumbersReadSurelyEnoughVouchAndALineWithoutANumberBreaksTheCount)
{
    // Numbers read too doubtfully to vouch leave too few.
    auto unsure = gutter({"1", "2", "Ss", "4", "5"}, {2});
    unsure[0]->confidence = unsure[4]->confidence = 0.5;
    GutterNumbers::mend(unsure);
    EXPECT_EQ(texts(unsure), (QStringList{"1", "2", "Ss", "4", "5"}));

    // A line whose number was lost counts no row of the column: the doubtful word after it stands between numbers
    // that count on from different places. Lines of other columns and lines without words do not count either.
    auto lost = gutter({"1", "2", "3", "4", "return", "Ss", "7", "8"}, {5});
    lost[4]->box.moveRight(200);
    lost.insert(2, std::nullopt);
    GutterNumbers::mend(lost);
    EXPECT_EQ(texts(lost), (QStringList{"1", "2", QString(), "3", "4", "return", "Ss", "7", "8"}));
}
