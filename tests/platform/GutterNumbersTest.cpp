#include "platform/recognition/GutterNumbers.h"

#include <gtest/gtest.h>

using namespace vesk;

namespace {

// A gutter's first words, 16 pixels high every 24 pixels, flush right at x = 40 unless moved; the engine sure of
// each but the one at `doubtful`.
QList<std::optional<GutterNumbers::Word>> gutter(const QStringList& texts, qsizetype doubtful, int shift = 0, int width = 14)
{
    QList<std::optional<GutterNumbers::Word>> words;
    for (qsizetype n = 0; n < texts.size(); ++n) {
        const int right = 40 + (n == doubtful ? shift : 0);
        const int wide = n == doubtful ? width : 14;
        words.append(GutterNumbers::Word{texts[n], QRect(right - wide + 1, 10 + 24 * int(n), wide, 16), n == doubtful ? 0.4 : 0.95});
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

TEST(GutterNumbers, ADoubtfulNumberBetweenTwoInSequenceIsTheOneBetweenThem)
{
    struct Case {
        const char* what;
        QStringList read;
        qsizetype doubtful;
        int shift, width;
        QStringList expected;
    };
    const QList<Case> cases{
        {"two ones read as letters", {"10", "lil", "12"}, 1, 0, 14, {"10", "11", "12"}},
        {"a five read as two letters", {"4", "Ss", "6"}, 1, 0, 14, {"4", "5", "6"}},
        {"numbers that do not count up by one", {"10", "lil", "14"}, 1, 0, 14, {"10", "lil", "14"}},
        {"a word out of the numbers' column", {"10", "lil", "12"}, 1, 30, 14, {"10", "lil", "12"}},
        {"a word of code much wider than the numbers", {"10", "return", "12"}, 1, 0, 60, {"10", "return", "12"}},
        {"the first number, with none above", {"lil", "12", "13"}, 0, 0, 14, {"lil", "12", "13"}},
    };
    for (const Case& c : cases) {
        auto words = gutter(c.read, c.doubtful, c.shift, c.width);
        GutterNumbers::mend(words);
        EXPECT_EQ(texts(words), c.expected) << c.what;
    }
}

TEST(GutterNumbers, OnlyNumbersReadSurelyEnoughVouchForTheOneBetween)
{
    // Two doubtful readings in a row: neither has a number on both sides, and a mended one vouches for none.
    auto words = gutter({"9", "lo", "lil", "12"}, 1);
    words[2]->confidence = 0.4;
    GutterNumbers::mend(words);
    EXPECT_EQ(texts(words), (QStringList{"9", "lo", "lil", "12"}));

    // A number below read too doubtfully to vouch.
    auto unsure = gutter({"10", "lil", "12"}, 1);
    unsure[2]->confidence = 0.5;
    GutterNumbers::mend(unsure);
    EXPECT_EQ(texts(unsure), (QStringList{"10", "lil", "12"}));

    // A line without words between them is passed over; lines of other columns do not count.
    auto mixed = gutter({"7", "Ss", "9"}, 1);
    mixed.insert(1, std::nullopt);
    mixed.append(GutterNumbers::Word{QStringLiteral("8"), QRect(200, 40, 8, 16), 0.95});
    GutterNumbers::mend(mixed);
    EXPECT_EQ(texts(mixed), (QStringList{"7", QString(), "8", "9", "8"}));
}
