#include "platform/recognition/GutterNumbers.h"

#include <algorithm>
#include <cstdlib>

namespace vesk {

namespace {

std::optional<int> number(const GutterNumbers::Word& word)
{
    bool ok = false;
    const int value = word.text.toInt(&ok);
    return ok && value >= 0 && !word.text.startsWith(QLatin1Char('+')) ? std::optional<int>(value) : std::nullopt;
}

} // namespace

void GutterNumbers::mend(QList<std::optional<Word>>& firsts)
{
    const auto inColumn = [](const Word& a, const Word& b) {
        return 2 * std::abs(a.box.right() - b.box.right()) <= std::min(a.box.height(), b.box.height());
    };
    QList<std::pair<qsizetype, int>> mended;
    for (qsizetype n = 0; n < firsts.size(); ++n) {
        if (!firsts[n] || firsts[n]->confidence >= sure) continue;
        const Word& word = *firsts[n];
        // The nearest words of its column above and below it.
        const Word* above = nullptr;
        const Word* below = nullptr;
        for (const std::optional<Word>& other : std::as_const(firsts)) {
            if (!other || &*other == &word || !inColumn(*other, word)) continue;
            if (other->box.bottom() < word.box.top() && (!above || other->box.bottom() > above->box.bottom())) above = &*other;
            if (other->box.top() > word.box.bottom() && (!below || other->box.top() < below->box.top())) below = &*other;
        }
        if (!above || !below || above->confidence < vouching || below->confidence < vouching) continue;
        // No wider than the numbers: a word of code whose line lost its number is not taken for it.
        if (word.box.width() > std::max(above->box.width(), below->box.width()) + word.box.height() / 2) continue;
        const std::optional<int> first = number(*above), last = number(*below);
        if (first && last && *last == *first + 2) mended.append({n, *first + 1});
    }
    // Mended only once every word is looked at: a mended number vouches for no other.
    for (const auto& [n, value] : std::as_const(mended)) firsts[n]->text = QString::number(value);
}

} // namespace vesk
