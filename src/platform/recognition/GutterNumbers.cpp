#include "platform/recognition/GutterNumbers.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <numeric>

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
        // Its column top to bottom, and where it stands in it.
        QList<const Word*> column;
        for (const std::optional<Word>& other : std::as_const(firsts)) {
            if (other && inColumn(*other, word)) column.append(&*other);
        }
        std::sort(column.begin(), column.end(), [](const Word* a, const Word* b) { return a->box.top() < b->box.top(); });
        const qsizetype at = std::find(column.begin(), column.end(), &word) - column.begin();
        // The numbers that vouch, by how far each stands from its place in the column: in a gutter most stand
        // equally far.
        std::map<int, QList<qsizetype>> byShift;
        for (qsizetype row = 0; row < column.size(); ++row) {
            const std::optional<int> value = row == at ? std::nullopt : number(*column[row]);
            if (value && column[row]->confidence >= vouching) byShift[*value - int(row)].append(row);
        }
        const auto most = std::max_element(byShift.begin(), byShift.end(), [](const auto& a, const auto& b) { return a.second.size() < b.second.size(); });
        const qsizetype vouched = std::accumulate(byShift.begin(), byShift.end(), qsizetype(0), [](qsizetype sum, const auto& shift) { return sum + shift.second.size(); });
        if (most == byShift.end() || most->second.size() < leastRun || 2 * most->second.size() <= vouched) continue;
        // Only between two of them, and no wider than they are: a word of code whose line lost its number is not
        // taken for it.
        const QList<qsizetype>& rows = most->second;
        const auto below = std::upper_bound(rows.begin(), rows.end(), at);
        if (below == rows.begin() || below == rows.end()) continue;
        const Word& above = *column[*(below - 1)];
        if (word.box.width() > std::max(above.box.width(), column[*below]->box.width()) + word.box.height() / 2) continue;
        mended.append({n, most->first + int(at)});
    }
    // Mended only once every word is looked at: a mended number vouches for no other.
    for (const auto& [n, value] : std::as_const(mended)) firsts[n]->text = QString::number(value);
}

} // namespace vesk
