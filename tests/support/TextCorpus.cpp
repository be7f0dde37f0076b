/*
 * Loads a folder of captured pictures together with the lines they show, and scores a reading of a
 * picture against those lines. Loading first gathers the stored engine readings and the known
 * shortfalls into maps, then joins them to each PNG by its name. Scoring brings both sides to one
 * form, counts the lines read whole and in order, then looks for invented and dropped lines with a
 * match that forgives some misread letters. Required files that cannot be opened, and shortfalls
 * that name no picture, end the run through qFatal.
 */
#include "support/TextCorpus.h"

#include <QDir>
#include <QFile>
#include <QMap>

#include <algorithm>
#include <vector>

namespace vesk::test {

namespace {

const QString mayReadMark = QStringLiteral("~~ ");

// The lines of a file; none where the file is missing and `required` is false.
QStringList linesOfFile(const QString& path, bool required = true)
{
    QFile file(path);
    if (!required && !file.exists()) return {};
    if (!file.open(QIODevice::ReadOnly)) qFatal("%s is missing", qPrintable(path));
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// A line as compared: no spaces, and one form of each quote, dash and ellipsis whatever the font or engine chose.
QString compared(const QString& line)
{
    QString out;
    out.reserve(line.size());
    for (const QChar c : line) {
        if (c.isSpace()) continue;
        switch (c.unicode()) {
        case 0x2018: case 0x2019: case 0x201a: case 0x2032: out += QLatin1Char('\''); break;
        case 0x201c: case 0x201d: case 0x201e: case 0x2033: out += QLatin1Char('"'); break;
        case 0x2010: case 0x2011: case 0x2012: case 0x2013: case 0x2014: case 0x2212: out += QLatin1Char('-'); break;
        case 0x2026: out += QStringLiteral("..."); break;
        // Ligatures are spelt out, so a font that joins the letters still matches a reading that
        // does not.
        case 0xfb01: out += QStringLiteral("fi"); break;
        case 0xfb02: out += QStringLiteral("fl"); break;
        default: out += c;
        }
    }
    return out;
}

// The fewest letters to change, add or drop to turn `piece` into some stretch of `line`.
qsizetype distanceToStretch(const QString& piece, const QString& line)
{
    // An edit distance with free ends: the first row of zeros lets the stretch begin anywhere in
    // `line`, and the minimum over the last row lets it end anywhere. "abd" against "xxabcx" gives
    // 1, for the one changed letter.
    std::vector<qsizetype> previous(size_t(line.size()) + 1, 0), current(previous.size());
    for (qsizetype i = 1; i <= piece.size(); ++i) {
        current[0] = i;
        for (qsizetype j = 1; j <= line.size(); ++j) {
            const qsizetype change = previous[size_t(j - 1)] + (piece[i - 1] == line[j - 1] ? 0 : 1);
            current[size_t(j)] = std::min({change, previous[size_t(j)] + 1, current[size_t(j - 1)] + 1});
        }
        std::swap(previous, current);
    }
    return *std::min_element(previous.begin(), previous.end());
}

// Whether `piece` is some stretch of `line` with at most one letter in four changed, added or dropped.
bool nearStretch(const QString& piece, const QString& line)
{
    // Rounds down: three letters allow no error, ten allow two.
    const qsizetype allowed = piece.size() / 4;
    if (line.contains(piece)) return true;
    // A line this short would need more dropped letters than allowed, so the table need not be
    // filled.
    if (line.size() < piece.size() - allowed) return false;
    return distanceToStretch(piece, line) <= allowed;
}

} // namespace

QString engineReadingHead(const QString& picture, int mode)
{
    // Gives "== terminal-man-dark --psm 3", for example. The text is also the key of the readings
    // map, so it must equal the heading in the file to the letter.
    return QStringLiteral("== %1 --psm %2").arg(picture).arg(mode);
}

QList<CorpusPicture> textCorpus(const QString& folderPath)
{
    const QDir folder(folderPath);
    // The tests' own corpus has every file; a folder of fresh pictures may have only the pictures and lines.
    const bool own = folderPath.startsWith(QLatin1Char(':'));
    QMap<QString, QStringList> readings;
    QString reading;
    for (const QString& line : linesOfFile(folder.filePath(QLatin1String(engineReadingsFile)), own)) {
        if (line.startsWith(QStringLiteral("== "))) {
            reading = line;
            // Makes the entry even when no line follows, so a reading that found nothing still
            // counts as stored.
            readings[reading];
        } else {
            readings[reading].append(line);
        }
    }
    QMap<QString, QString> shortfalls;
    for (const QString& line : linesOfFile(folder.filePath(QLatin1String(shortfallsFile)), own)) {
        if (line.startsWith(QLatin1Char('#'))) continue;
        const QString name = line.section(QLatin1Char(' '), 0, 0);
        shortfalls.insert(name, line.mid(name.size()).trimmed());
    }
    QList<CorpusPicture> pictures;
    for (const QString& name : folder.entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name)) {
        CorpusPicture picture;
        picture.name = name.chopped(4);
        picture.family = picture.name.section(QLatin1Char('-'), 0, 0);
        QFile file(folder.filePath(name));
        if (!file.open(QIODevice::ReadOnly)) qFatal("%s cannot be read", qPrintable(name));
        picture.file = file.readAll();
        picture.image = QImage::fromData(picture.file);
        // The light and dark pictures of a layout, framed or not, show the same lines.
        const QString layout = picture.name.section(QLatin1Char('-'), 0, -2).remove(QStringLiteral("-light")).remove(QStringLiteral("-dark"));
        // A picture's own text file goes before its layout's. "terminal-man-dark-framed" loses its
        // last word and then its theme, which leaves terminal-man.txt.
        const QString ownLines = folder.filePath(picture.name + QStringLiteral(".txt"));
        for (const QString& line : linesOfFile(QFile::exists(ownLines) ? ownLines : folder.filePath(layout + QStringLiteral(".txt")))) {
            if (line.startsWith(mayReadMark)) {
                picture.mayRead.append(line.mid(mayReadMark.size()));
            } else {
                picture.lines.append(line);
            }
        }
        const QString wholePage = engineReadingHead(picture.name, 3), oneBlock = engineReadingHead(picture.name, 6);
        picture.engineRead = readings.contains(wholePage) && readings.contains(oneBlock);
        picture.wholePageReading = readings.value(wholePage);
        picture.oneBlockReading = readings.value(oneBlock);
        // Taking the entry out leaves only names without a picture after the loop, which the check
        // below reports.
        picture.shortfall = shortfalls.take(picture.name);
        pictures.append(picture);
    }
    if (!shortfalls.isEmpty()) qFatal("%s lists %s, which is not in the corpus", shortfallsFile, qPrintable(shortfalls.firstKey()));
    return pictures;
}

LineScore scoreLines(const CorpusPicture& picture, const QStringList& read)
{
    QStringList shown;
    for (const QString& line : picture.lines) shown.append(compared(line));
    QStringList got;
    for (const QString& line : read) got.append(compared(line));

    // The longest common subsequence of shown and read lines, and which shown lines it takes.
    const qsizetype rows = shown.size(), columns = got.size();
    // at(i, j) is the most lines that can still match from shown line i and read line j on. The
    // extra row and column of zeros stand for the end of either list, so filling from the last
    // line back needs no bounds check.
    std::vector<qsizetype> table(size_t((rows + 1) * (columns + 1)), 0);
    const auto at = [&](qsizetype i, qsizetype j) -> qsizetype& { return table[size_t(i * (columns + 1) + j)]; };
    for (qsizetype i = rows - 1; i >= 0; --i) {
        for (qsizetype j = columns - 1; j >= 0; --j) {
            at(i, j) = shown[i] == got[j] ? at(i + 1, j + 1) + 1 : std::max(at(i + 1, j), at(i, j + 1));
        }
    }
    LineScore score;
    score.whole = at(0, 0);
    // Follows the table forwards. Shown A, B, C against read A, C gives whole = 2: at B, skipping
    // the read C would lose a match, so B is noted as missing and C still matches.
    for (qsizetype i = 0, j = 0; i < rows;) {
        if (j < columns && shown[i] == got[j]) {
            ++i;
            ++j;
        } else if (j < columns && at(i, j + 1) >= at(i + 1, j)) {
            ++j;
        } else {
            score.missing.append(picture.lines[i]);
            ++i;
        }
    }

    // Lines that may be read are candidates here only, so reading one is no invention and leaving
    // it out is neither missing nor dropped.
    QStringList candidates = shown;
    for (const QString& line : picture.mayRead) candidates.append(compared(line));
    for (qsizetype n = 0; n < got.size(); ++n) {
        const QString& line = got[n];
        if (line.isEmpty() || candidates.contains(line)) continue;
        const bool onPicture =
            std::any_of(candidates.begin(), candidates.end(), [&](const QString& candidate) { return nearStretch(line, candidate); });
        // `got` and `read` share their indexes, so the report shows the line as it was read,
        // spaces included.
        if (!onPicture) score.invented.append(read[n]);
    }
    // The roles are turned round: the shown line is now the piece. Two lines read as one are both
    // missing from the whole ones, yet neither is dropped, as the joined line contains each.
    for (qsizetype n = 0; n < shown.size(); ++n) {
        if (!std::any_of(got.begin(), got.end(), [&](const QString& line) { return nearStretch(shown[n], line); })) {
            score.dropped.append(picture.lines[n]);
        }
    }
    return score;
}

} // namespace vesk::test
