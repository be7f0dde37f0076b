#pragma once

#include <QList>
#include <QRect>
#include <QString>

#include <optional>

namespace vesk {

// Line numbers down a code editor's gutter count up by one. At a small size two ones that touch read as "lil", a
// five as "Ss" and a naught as a six, which puts an invented line before the code; a doubtful word in a column of
// numbers that count up with their rows can only be the number of its row.
class GutterNumbers {
public:
    // The first word of a line read, its box in any pixels.
    struct Word {
        QString text;
        QRect box;
        double confidence = 0;
    };

    // Words the engine is less sure of than this are doubtful.
    static constexpr double sure = 0.9;
    // Numbers read this surely at least vouch for the rows around them.
    static constexpr double vouching = 0.6;
    // A column is a gutter where at least this many of its numbers count up with its rows: three in a row of a
    // table's column may by chance.
    static constexpr qsizetype leastRun = 4;

    // The first words of the lines read (none for a line without words), in any order. A column is the words
    // whose right edges (numbers stand flush right) lie within half a line's height of each other. A doubtful word
    // of a column where most numbers that vouch stand equally far from their places, at least `leastRun` of
    // them, and between two of those, is given the number of its place, where it is no wider than they are.
    static void mend(QList<std::optional<Word>>& firsts);
};

} // namespace vesk
