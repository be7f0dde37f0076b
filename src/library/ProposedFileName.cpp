/*
 * Cuts the title to whole user-perceived characters, replaces unsuitable ones and strips leading
 * dots; the extension is joined on last, so it is neither cut nor altered.
 */
#include "library/ProposedFileName.h"

#include <QTextBoundaryFinder>

namespace vesk {

QString proposedFileName(const QString& title, const QString& extension)
{
    return proposedFileStem(title) + QLatin1Char('.') + extension;
}

QString proposedFileStem(const QString& title)
{
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, title);
    qsizetype end = 0;
    for (int count = 0; count < 120; ++count) {
        const qsizetype next = graphemes.toNextBoundary();
        // toNextBoundary gives -1 once the title is used up, so a shorter title is kept whole.
        if (next < 0) break;
        end = next;
    }
    QString name = title.left(end);
    for (QChar& c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char(':') || c.category() == QChar::Other_Control) c = QLatin1Char('-');
    }
    qsizetype dots = 0;
    while (dots < name.size() && name.at(dots) == QLatin1Char('.')) ++dots;
    name.remove(0, dots);
    if (name.isEmpty()) name = QStringLiteral("Capture");
    return name;
}

} // namespace vesk
