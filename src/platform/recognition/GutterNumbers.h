#pragma once

#include <QList>
#include <QRect>
#include <QString>

#include <optional>

namespace vesk {

// Line numbers down a code editor's gutter count up by one. At a small size two ones that touch read as "lil" and
// a five as "Ss", which puts an invented line before the code; a doubtful word between two numbers of its column
// that count up by two can only be the one between them.
class GutterNumbers {
public:
    // The first word of a line read, its box in any pixels.
    struct Word {
        QString text;
        QRect box;
        double confidence = 0;
    };

    // Words the engine is surer of than this are taken as read.
    static constexpr double sure = 0.8;
    // Numbers read this surely at least vouch for the one between them: a run of three in sequence is rarely
    // chance.
    static constexpr double vouching = 0.6;

    // The first words of the lines read (none for a line without words), in any order. A doubtful one whose
    // nearest words of its column above and below are the numbers n and n + 2, read surely enough to vouch, is
    // given n + 1 where it is no wider than they are. A column is the words whose right edges (numbers stand flush
    // right) lie within half a line's height of each other.
    static void mend(QList<std::optional<Word>>& firsts);
};

} // namespace vesk
