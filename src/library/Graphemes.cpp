#include "library/Graphemes.h"

#include <QTextBoundaryFinder>

namespace vesk::Graphemes {

qsizetype count(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype characters = 0;
    while (finder.toNextBoundary() > 0) ++characters;
    return characters;
}

QString prefix(const QString& text, qsizetype limit)
{
    if (text.size() <= limit) return text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (qsizetype taken = 0; taken < limit; ++taken) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0) break;
        end = next;
    }
    return text.left(end);
}

QString utf8Prefix(const QString& text, qsizetype bytes)
{
    if (text.size() * 3 <= bytes) return text;
    // A code unit is at least a byte, so the cut lies within this start, and the boundaries before its last
    // character are those of the whole text; a very long text is not scanned whole.
    const QString start = text.left(bytes + 1);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, start);
    qsizetype end = 0;
    qsizetype used = 0;
    for (qsizetype next = finder.toNextBoundary(); next > 0; next = finder.toNextBoundary()) {
        used += QStringView(start).mid(end, next - end).toUtf8().size();
        if (used > bytes) break;
        end = next;
    }
    return end == start.size() ? text : text.left(end);
}

} // namespace vesk::Graphemes
