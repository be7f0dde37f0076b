#include "platform/recognition/SplitLines.h"

#include <QMap>
#include <QSet>

#include <algorithm>
#include <limits>
#include <numeric>
#include <optional>
#include <utility>

namespace vesk {

namespace {

// Blocks closer than this are pieces of the same lines: one or two spaces of a monospace font, where a
// column gutter is several word gaps wide...
constexpr double mostWordGaps = 2.0;
// ...and never further apart than this, nor this far when no line has two words to measure a gap.
constexpr double mostLineHeights = 1.5;
// A column of one word a line (a listing's sizes, owners or dates, a table's field) stands as far from the
// next as its alignment puts it, when the rows of both line up one to one; a gutter between columns of prose is
// crossed by no line, and a side panel's list (a file tree) stands beside a document on rows of its own.
constexpr double mostLineHeightsInATable = 24.0;
// A block whose lines hold this many words or more, most of them, is prose where its lines follow each other
// as a paragraph's do: a document beside a side panel's list on the same ground lines up with it row by row as
// a table's columns do.
constexpr int leastWordsOfProse = 4;
// A paragraph's lines stand closer than this many line heights apart; a table's rows, sentences in their cells
// or not, are set further apart, each on a row of its own.
constexpr double mostGapBetweenLinesOfProse = 0.8;
// A paragraph tells itself from a table's column of sentences by where its lines break and end, on this many
// lines at least after a heading.
constexpr int leastWrappedLines = 2;
// A column the layout took for vertical text (line numbers, a listing's short fields) from the lines beside it.
constexpr double mostLineHeightsFromVerticalText = 8.0;
// Rows of two blocks line up where their middles are this close, in line heights...
constexpr double mostRowOffset = 1.0 / 3;
// ...for this share of the lines of each.
constexpr double leastLinesOnSharedRows = 0.8;
// Dropped words before a line: at least this many glyphs in a row, on most of a block's lines and on two at
// least; an icon or a bullet before a list's text is one or two pieces.
constexpr int leastDroppedGlyphs = 3;
constexpr int leastLinesWithDroppedWords = 2;
// Text left out by a reading: at least this many letters; a cursor, a bullet or an icon is fewer pieces.
constexpr int leastLostLetters = 3;
// A gutter between columns is at least this many line heights wide, wider than a word gap or a terminal's
// aligned fields; a vertical rule between them, this many line heights high at least and on this share of the
// band's height, is one however narrow.
constexpr double leastGutterLineHeights = 1.5;
constexpr double leastRuleLineHeights = 2.0;
constexpr double leastRuleShareOfBand = 0.8;
// The glyphs of a rule drawn a glyph a row all but touch: a line's brackets or bars stand a line gap apart.
constexpr double mostRuleBreak = 0.125;
// A band of columns ends at a blank this many line heights high (a blank line, a gap between paragraphs), where
// the columns beside each other may change; lines without descenders stand a line height apart.
constexpr double leastBandGapLineHeights = 1.5;
// Line numbers of up to four digits stand within this many line heights.
constexpr double mostNumbersLineHeights = 3.0;
// Each column holds this many rows at least: a single row with a wide gap (a status line, buttons) is one line.
constexpr int leastColumnRows = 2;
// A note set beside a status of two rows, between its rows, is parted from it by a gap this many line heights
// wide at least: wider than a word gap, where a gutter between columns is wider still.
constexpr double leastNoteGapLineHeights = 0.6;
// Fields of a table: words whose edges stand within this share of a line height of those of words on half the
// other lines at least (a monospace letter is about half a line height wide), for this share of the words
// after the first of each line, over this many rows at least.
constexpr double mostFieldEdgeOffset = 0.25;
constexpr double leastAlignedFields = 0.75;
constexpr int leastRowsOfFields = 3;

int median(QList<int> values)
{
    if (values.isEmpty()) return 0;
    const auto middle = values.begin() + values.size() / 2;
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// The usual height of the lines of both blocks; a vertical block's one "line" is a column.
int lineHeight(const SplitLines::Block& a, const SplitLines::Block& b)
{
    QList<int> heights;
    for (const SplitLines::Block* block : {&a, &b}) {
        if (block->vertical) continue;
        for (const SplitLines::Line& line : block->lines) heights.append(line.box.height());
    }
    return median(heights);
}

// The usual gap between neighbouring words of the lines of both blocks; 0 when no line has two words.
int wordGap(const SplitLines::Block& a, const SplitLines::Block& b)
{
    QList<int> gaps;
    for (const SplitLines::Block* block : {&a, &b}) {
        if (block->vertical) continue;
        for (const SplitLines::Line& line : block->lines) {
            for (qsizetype i = 1; i < line.words.size(); ++i) {
                const int gap = line.words[i].left() - line.words[i - 1].right() - 1;
                if (gap > 0) gaps.append(gap);
            }
        }
    }
    return median(gaps);
}

// How far apart the words of the block's lines may stand, for a block read with `other`.
int mostGap(const SplitLines::Block& block, const SplitLines::Block& other)
{
    const int height = lineHeight(block, other);
    const int words = wordGap(block, other);
    return int(words > 0 ? std::min(mostWordGaps * words, mostLineHeights * height) : mostLineHeights * height);
}

// One word on most of its lines: a field of a table or listing rather than a column of prose.
bool fieldColumn(const SplitLines::Block& block)
{
    if (block.vertical || block.lines.isEmpty()) return false;
    const auto single = std::count_if(block.lines.begin(), block.lines.end(),
                                      [](const SplitLines::Line& line) { return line.words.size() <= 1; });
    return 2 * single > block.lines.size();
}

// Lines set apart from each other by more than a paragraph's: the rows of a table.
bool rowsSetApart(const SplitLines::Block& block)
{
    if (block.vertical || block.lines.size() < 2) return false;
    QList<int> heights, gaps;
    for (qsizetype i = 0; i < block.lines.size(); ++i) {
        heights.append(block.lines[i].box.height());
        if (i > 0) gaps.append(block.lines[i].box.top() - block.lines[i - 1].box.bottom() - 1);
    }
    return median(gaps) > mostGapBetweenLinesOfProse * median(heights);
}

// A field of a table or listing: one word on most of its lines, or rows set apart.
bool tableColumn(const SplitLines::Block& block)
{
    return fieldColumn(block) || rowsSetApart(block);
}

// Whether the line's last piece of `ink` is a dot: a full stop (a semicolon's comma is taller than wide).
bool endsInStop(const SplitLines::Line& line, const QList<QRect>& ink)
{
    const QRect* last = nullptr;
    for (const QRect& piece : ink) {
        if (line.box.contains(piece.center()) && (!last || piece.right() > last->right())) last = &piece;
    }
    return last && 3 * last->height() < line.box.height() && 2 * last->height() <= 3 * last->width();
}

// Lines that each end a sentence, but for the first (a heading), on this many lines at least: sentences in a
// table's cells, a paragraph's lines break within its sentences.
bool sentencesALine(const SplitLines::Block& block, const QList<QRect>& ink)
{
    return block.lines.size() > leastWrappedLines &&
           std::all_of(block.lines.begin() + 1, block.lines.end(), [&](const SplitLines::Line& line) { return endsInStop(line, ink); });
}

// Lines that break where a paragraph's do: none of them, but for the first (a heading) and the last, leaves
// more than a letter's room for the next line's first word. The sentences in a table's cells end where they
// end, and a short one leaves room for the next one's first word.
bool wrapped(const SplitLines::Block& block)
{
    if (block.vertical || block.lines.size() < leastWrappedLines + 2) return false;
    const int gap = wordGap(block, block);
    // Lines broken by hand, or in a widget a little narrower than the widest, may leave a letter's room.
    const int slack = lineHeight(block, block) / 2;
    for (qsizetype i = 1; i + 1 < block.lines.size(); ++i) {
        const SplitLines::Line& line = block.lines[i];
        const SplitLines::Line& next = block.lines[i + 1];
        if (line.words.size() < 2 || next.words.isEmpty()) return false;
        if (line.box.right() + gap + next.words.first().width() + slack <= block.box.right()) return false;
    }
    return true;
}

// Lines of several words that follow each other as a paragraph's do, most of them flush left: a column of
// prose or a document, no column of a table (whose fields set right or left empty start where they fall, and
// whose sentences end a cell each). A paragraph spaced wide is set as far apart as a table's rows; its lines still
// break as a paragraph's.
bool proseColumn(const SplitLines::Block& block, const QList<QRect>& ink)
{
    if (block.vertical || block.lines.isEmpty() || (rowsSetApart(block) && !wrapped(block))) return false;
    const auto wordy = std::count_if(block.lines.begin(), block.lines.end(),
                                     [](const SplitLines::Line& line) { return line.words.size() >= leastWordsOfProse; });
    QList<int> heights;
    for (const SplitLines::Line& line : block.lines) heights.append(line.box.height());
    const int most = std::max(1, int(mostFieldEdgeOffset * median(heights)));
    const auto flush = std::count_if(block.lines.begin(), block.lines.end(),
                                     [&](const SplitLines::Line& line) { return line.box.left() - block.box.left() <= most; });
    return 2 * wordy > block.lines.size() && 2 * flush > block.lines.size() && !sentencesALine(block, ink);
}

// Whether the lone line goes on the column of a table's rows below its last one: one row further down, its left or
// right edge in line with those of the column's lines. The layout tends to cut a table's last row out of its
// columns, each cell a block of its own, which then tell a table's cell from a line of prose by nothing.
bool nextCell(const SplitLines::Block& column, const SplitLines::Line& cell)
{
    if (!rowsSetApart(column)) return false;
    QList<int> heights, steps;
    for (qsizetype i = 0; i < column.lines.size(); ++i) {
        heights.append(column.lines[i].box.height());
        if (i > 0) steps.append(column.lines[i].box.center().y() - column.lines[i - 1].box.center().y());
    }
    const int height = median(heights);
    const int step = cell.box.center().y() - column.lines.last().box.center().y();
    if (std::abs(step - median(steps)) > mostRowOffset * height) return false;
    const int most = std::max(1, int(mostFieldEdgeOffset * height));
    return std::any_of(column.lines.begin(), column.lines.end(), [&](const SplitLines::Line& line) {
        return std::abs(line.box.left() - cell.box.left()) <= most || std::abs(line.box.right() - cell.box.right()) <= most;
    });
}

// The left edge of the glyphs that go on from the line to its left, each within `most` of the next, when
// there are enough of them; the walk ends at a piece of ink of another size than a glyph of the line (an
// icon, a rule, a picture).
std::optional<int> droppedWordsLeft(const SplitLines::Line& line, const QList<QRect>& ink, int most)
{
    const int height = line.box.height();
    QList<QRect> before;
    for (const QRect& piece : ink) {
        const int overlap = std::min(piece.bottom(), line.box.bottom()) - std::max(piece.top(), line.box.top()) + 1;
        if (piece.right() < line.box.left() && 2 * overlap >= std::min(piece.height(), height)) before.append(piece);
    }
    std::sort(before.begin(), before.end(), [](const QRect& a, const QRect& b) { return a.right() > b.right(); });
    int left = line.box.left();
    int glyphs = 0;
    for (const QRect& piece : before) {
        if (left - piece.right() - 1 > most) break;
        const bool withinRow = 4 * (line.box.top() - piece.top()) <= height && 4 * (piece.bottom() - line.box.bottom()) <= height;
        if (!withinRow || 2 * piece.width() > 3 * height) break;
        // A dot or an accent counts with its glyph.
        if (3 * piece.height() >= height) ++glyphs;
        left = std::min(left, piece.left());
    }
    return glyphs >= leastDroppedGlyphs ? std::optional<int>(left) : std::nullopt;
}

// The block's box, reaching left over the words the layout dropped before most of its lines.
std::optional<QRect> withDroppedWords(const SplitLines::Block& block, const QList<QRect>& ink)
{
    if (block.vertical) return std::nullopt;
    const int most = mostGap(block, block);
    qsizetype met = 0;
    int left = block.box.left();
    for (const SplitLines::Line& line : block.lines) {
        if (const std::optional<int> words = droppedWordsLeft(line, ink, most)) {
            ++met;
            left = std::min(left, *words);
        }
    }
    if (met < leastLinesWithDroppedWords || 2 * met <= block.lines.size()) return std::nullopt;
    QRect box = block.box;
    box.setLeft(left);
    return box;
}

// Most lines of each block stand on a row of the other: a table's columns, not a list beside a document. Where
// both are a table's columns, only over the rows both reach: a form's fields go on past its labels in check
// boxes or buttons. A lone line (a cell the layout cut out of its column) needs only stand on a row of the other.
bool rowsLineUp(const SplitLines::Block& a, const SplitLines::Block& b, int height)
{
    const bool table = tableColumn(a) && tableColumn(b);
    const int top = table ? std::max(a.box.top(), b.box.top()) - height : std::numeric_limits<int>::min();
    const int bottom = table ? std::min(a.box.bottom(), b.box.bottom()) + height : std::numeric_limits<int>::max();
    const auto onSharedRows = [&](const SplitLines::Block& block, const SplitLines::Block& other) {
        qsizetype within = 0;
        const auto shared = std::count_if(block.lines.begin(), block.lines.end(), [&](const SplitLines::Line& line) {
            const int middle = line.box.center().y();
            within += middle >= top && middle <= bottom ? 1 : 0;
            return std::any_of(other.lines.begin(), other.lines.end(), [&](const SplitLines::Line& beside) {
                return std::abs(beside.box.center().y() - middle) <= mostRowOffset * height;
            });
        });
        return within > 0 && shared >= leastLinesOnSharedRows * double(within);
    };
    if (a.lines.size() == 1 || b.lines.size() == 1) return onSharedRows(a, b) || onSharedRows(b, a);
    return onSharedRows(a, b) && onSharedRows(b, a);
}

// The part of the page between two blocks where both have lines (rows).
QRect between(const QRect& left, const QRect& right)
{
    return QRect(QPoint(left.right() + 1, std::max(left.top(), right.top())),
                 QPoint(right.left() - 1, std::min(left.bottom(), right.bottom())));
}

// Side by side, with no wider gap between them than between the words of a line. What lies between them
// counts as ink even where the layout lost it (a column of numbers between "Line" and "text").
bool piecesOfSameLines(const SplitLines::Block& first, const SplitLines::Block& second, const SplitLines::BlankRun& blankRun,
                       const SplitLines::PanelEdge& panelEdge, const QList<QRect>& ink)
{
    const bool firstLeft = first.box.left() <= second.box.left();
    const SplitLines::Block& left = firstLeft ? first : second;
    const SplitLines::Block& right = firstLeft ? second : first;
    if (left.vertical && right.vertical) return false;
    if (left.box.bottom() < right.box.top() || right.box.bottom() < left.box.top()) return false;
    const int height = lineHeight(left, right);
    if (height <= 0 || 4 * (right.box.left() - left.box.right() - 1) < -height) return false; // overlapping blocks
    // Line numbers in a gutter of their own shade are taken for vertical text, and go with the text on their
    // right across the gutter's edge; words on a panel before them (a file list) are not theirs.
    const bool vertical = left.vertical || right.vertical;
    if (const QRect gap = between(left.box, right.box); !left.vertical && gap.width() > 0 && gap.height() > 0 && panelEdge(gap)) return false;
    const int most = vertical ? int(mostLineHeightsFromVerticalText * height)
                     : (tableColumn(left) || tableColumn(right)) && !proseColumn(left, ink) && !proseColumn(right, ink) &&
                               rowsLineUp(left, right, height)
                         ? int(mostLineHeightsInATable * height)
                         : mostGap(left, right);
    const auto joins = [&](const QRect& a, const QRect& b) {
        const QRect gap = between(a, b);
        return gap.width() <= 0 || !blankRun(gap, most);
    };
    if (vertical) return joins(left.box, right.box);

    // Most lines of the shorter block go on in the other one.
    const qsizetype needed = std::max<qsizetype>(1, (std::min(left.lines.size(), right.lines.size()) + 1) / 2);
    qsizetype met = 0;
    for (const SplitLines::Line& line : left.lines) {
        const auto next = std::find_if(right.lines.begin(), right.lines.end(),
                                       [&](const SplitLines::Line& other) { return SplitLines::sameRow(line.box, other.box); });
        if (next == right.lines.end()) continue;
        if (joins(line.box, next->box) && ++met >= needed) return true;
    }
    return false;
}

// The usual height of the lines.
int usualHeight(const QList<QRect>& lines)
{
    QList<int> heights;
    for (const QRect& line : lines) heights.append(line.height());
    return median(heights);
}

// A piece of ink as high as a letter of lines `height` high: not a dot, a rule or a picture.
bool letterHigh(const QRect& piece, int height)
{
    return height > 0 && 3 * piece.height() >= height && 2 * piece.height() <= 3 * height;
}

// A piece of ink the size of a letter: no icon's frame either.
bool letterSized(const QRect& piece, int height)
{
    return letterHigh(piece, height) && piece.width() <= 2 * height;
}

// The letters of a piece of ink: itself where it is the size of one. A word whose letters touch (a terminal's bold
// drawn twice over, joined by its hyphens, a small font's letters, a link's letters on their underline) is one
// wide piece a letter high, which the engine's layout may drop whole: it counts as letters a line high wide.
QList<QRect> lettersOf(const QRect& piece, int height)
{
    if (letterSized(piece, height)) return {piece};
    QList<QRect> letters;
    if (!letterHigh(piece, height)) return letters;
    for (int x = piece.left(); x <= piece.right(); x += height) {
        letters.append(QRect(x, piece.top(), std::min(height, piece.right() + 1 - x), piece.height()));
    }
    return letters;
}

bool inLine(const QRect& piece, const QList<QRect>& lines)
{
    return std::any_of(lines.begin(), lines.end(), [&](const QRect& line) { return line.contains(piece.center()); });
}

// The middles of the rows of these pieces, top to bottom: runs of them whose middles lie within half a line
// of the first of their run, each at its median. (A chain of middles each near the one before would run down
// a row's letters and a note set between two rows into the next row.)
QList<int> rowsOf(QList<QRect> pieces, int height)
{
    std::sort(pieces.begin(), pieces.end(), [](const QRect& a, const QRect& b) { return a.center().y() < b.center().y(); });
    QList<QList<int>> runs;
    for (const QRect& piece : pieces) {
        if (runs.isEmpty() || 2 * (piece.center().y() - runs.last().first()) > height) runs.append(QList<int>());
        runs.last().append(piece.center().y());
    }
    QList<int> rows;
    for (const QList<int>& run : std::as_const(runs)) rows.append(median(run));
    return rows;
}

// Whether the rows of these pieces end in line, all but one, as numbers set right do: a list's words end where
// they end.
bool endInLine(const QList<QRect>& pieces, int height)
{
    const QList<int> rows = rowsOf(pieces, height);
    QList<int> ends(rows.size(), std::numeric_limits<int>::min());
    for (const QRect& piece : pieces) {
        const auto nearest = std::min_element(rows.begin(), rows.end(), [&](int a, int b) {
            return std::abs(a - piece.center().y()) < std::abs(b - piece.center().y());
        });
        int& end = ends[nearest - rows.begin()];
        end = std::max(end, piece.right());
    }
    const int usual = median(ends);
    const int most = std::max(1, int(mostFieldEdgeOffset * height));
    const auto inLine = std::count_if(ends.begin(), ends.end(), [&](int end) { return std::abs(end - usual) <= most; });
    return inLine + 1 >= ends.size();
}

// Whether a row stands between two rows of a column rather than on one of them (a note set beside a status
// of two rows): further than a quarter of their spacing from both.
bool betweenRows(int row, const QList<int>& rows)
{
    for (qsizetype i = 1; i < rows.size(); ++i) {
        const int spacing = rows[i] - rows[i - 1];
        if (row > rows[i - 1] && row < rows[i]) return 4 * std::min(row - rows[i - 1], rows[i] - row) > spacing;
    }
    return false;
}

// The gutters of line numbers among letters a reading left out: the stretches of them side by side, a letter's
// gap or less apart, as narrow as numbers of up to four digits and of two rows at least. A side panel's names
// are wider.
QList<QRect> gutters(QList<QRect> lost, int height)
{
    std::sort(lost.begin(), lost.end(), [](const QRect& a, const QRect& b) { return a.left() < b.left(); });
    QList<QList<QRect>> stretches;
    int right = std::numeric_limits<int>::min();
    for (const QRect& piece : std::as_const(lost)) {
        if (stretches.isEmpty() || piece.left() - right - 1 > height / 2) stretches.append(QList<QRect>());
        stretches.last().append(piece);
        right = std::max(right, piece.right());
    }
    QList<QRect> found;
    for (const QList<QRect>& stretch : std::as_const(stretches)) {
        const QRect box = std::accumulate(stretch.begin(), stretch.end(), QRect(), [](const QRect& all, const QRect& piece) { return all | piece; });
        if (box.width() <= mostNumbersLineHeights * height && rowsOf(stretch, height).size() >= leastColumnRows) found.append(box);
    }
    return found;
}

// The lines of the blocks within `area`, each with those of its words whose middles lie in it; lines of a
// block taken for vertical text (line numbers) count for none.
SplitLines::Block linesWithin(const QList<SplitLines::Block>& blocks, const QRect& area)
{
    SplitLines::Block column;
    for (const SplitLines::Block& block : blocks) {
        if (block.vertical) continue;
        for (const SplitLines::Line& line : block.lines) {
            SplitLines::Line part;
            for (const QRect& word : line.words) {
                if (!area.contains(word.center())) continue;
                part.words.append(word);
                part.box |= word;
            }
            if (part.words.isEmpty()) continue;
            // As high as the line: its words' boxes are as high as their letters.
            part.box.setTop(line.box.top());
            part.box.setBottom(line.box.bottom());
            column.lines.append(part);
            column.box |= part.box;
        }
    }
    std::sort(column.lines.begin(), column.lines.end(),
              [](const SplitLines::Line& a, const SplitLines::Line& b) { return a.box.top() < b.box.top(); });
    return column;
}

// Whether two columns end on the same row, as a table's do at its last row: windows or panes side by side
// end where their text does. (A column's first line may be a heading the layout set apart, and a lone line a
// cell it cut out of its column.)
bool endOnOneRow(const SplitLines::Block& left, const SplitLines::Block& right, int height)
{
    return left.lines.size() < 2 || right.lines.size() < 2 ||
           std::abs(left.lines.last().box.center().y() - right.lines.last().box.center().y()) <= mostRowOffset * height;
}

// Whether the words of the block's lines after the first stand where words of the other lines stand, their
// left or right edges in line, as a table's or a listing's fields do (numbers set right, names set left); the
// words of prose fall where its sentences put them. A row of such fields holds as many words as a line of prose.
bool fieldsLineUp(const SplitLines::Block& block, int height)
{
    if (block.vertical || block.lines.size() < leastRowsOfFields) return false;
    const int most = std::max(1, int(mostFieldEdgeOffset * height));
    const auto near = [most](int a, int b) { return std::abs(a - b) <= most; };
    qsizetype words = 0, aligned = 0;
    for (const SplitLines::Line& line : block.lines) {
        for (qsizetype i = 1; i < line.words.size(); ++i) {
            const QRect& word = line.words[i];
            const auto besides = std::count_if(block.lines.begin(), block.lines.end(), [&](const SplitLines::Line& other) {
                return &other != &line && std::any_of(other.words.begin(), other.words.end(), [&](const QRect& field) {
                    return near(field.left(), word.left()) || near(field.right(), word.right());
                });
            });
            ++words;
            aligned += 2 * besides >= block.lines.size() - 1;
        }
    }
    return words >= block.lines.size() && aligned >= leastAlignedFields * double(words);
}

// Two columns whose lines line up one to one as a table's (or a listing's) fields do, read row by row. Where a
// rule parts them, fields on both sides are no table's: panes or windows meet there.
bool tableColumns(const SplitLines::Block& left, const SplitLines::Block& right, int height, bool ruled, const QList<QRect>& ink)
{
    const bool fields = !ruled && fieldsLineUp(left, height) && fieldsLineUp(right, height);
    return (fields || ((tableColumn(left) || tableColumn(right)) && !proseColumn(left, ink) && !proseColumn(right, ink))) &&
           rowsLineUp(left, right, height) && endOnOneRow(left, right, height);
}

// The vertical rules among the pieces of ink: narrow pieces one above the other, all but touching (a pane's
// border drawn a glyph a row is one), as high as a few lines at least; the pieces of one rule where a glyph
// touching it broke it, if it is still mostly drawn.
QList<QRect> rulesIn(const QList<QRect>& ink, int height)
{
    QList<QRect> narrow;
    for (const QRect& piece : ink) {
        if (4 * piece.width() <= height && 3 * piece.height() >= height) narrow.append(piece);
    }
    std::sort(narrow.begin(), narrow.end(), [](const QRect& a, const QRect& b) { return a.top() < b.top(); });
    QList<QRect> rules;
    for (const QRect& piece : std::as_const(narrow)) {
        const auto below = std::find_if(rules.begin(), rules.end(), [&](const QRect& rule) {
            return rule.left() <= piece.right() && piece.left() <= rule.right() && piece.top() - rule.bottom() - 1 <= mostRuleBreak * height;
        });
        if (below == rules.end()) {
            rules.append(piece);
        } else {
            *below |= piece;
        }
    }
    rules.removeIf([&](const QRect& rule) { return rule.height() < leastRuleLineHeights * height || 2 * rule.width() > height; });
    QList<QRect> broken;
    QList<int> drawn;
    for (const QRect& rule : std::as_const(rules)) {
        const auto same = std::find_if(broken.begin(), broken.end(),
                                       [&](const QRect& other) { return other.left() <= rule.right() && rule.left() <= other.right(); });
        if (same == broken.end()) {
            broken.append(rule);
            drawn.append(rule.height());
        } else {
            *same |= rule;
            drawn[same - broken.begin()] += rule.height();
        }
    }
    rules.clear();
    for (qsizetype i = 0; i < broken.size(); ++i) {
        if (drawn[i] >= leastRuleShareOfBand * broken[i].height()) rules.append(broken[i]);
    }
    return rules;
}

// The letters of the pieces of ink, those that touch a rule cut apart by it.
QList<QRect> lettersBeside(const QList<QRect>& rules, const QList<QRect>& ink, int height)
{
    QList<QRect> letters;
    for (const QRect& piece : ink) {
        QList<QRect> parts = lettersOf(piece, height);
        for (const QRect& rule : std::as_const(rules)) {
            QList<QRect> cut;
            for (const QRect& part : std::as_const(parts)) {
                if (!part.intersects(rule)) {
                    cut.append(part);
                    continue;
                }
                if (part.left() < rule.left()) cut.append(QRect(QPoint(part.left(), part.top()), QPoint(rule.left() - 1, part.bottom())));
                if (part.right() > rule.right()) cut.append(QRect(QPoint(rule.right() + 1, part.top()), QPoint(part.right(), part.bottom())));
            }
            parts = cut;
        }
        letters += parts;
    }
    return letters;
}

// The band's columns, left to right: the stretches of its letters between gutters and rules, but for those
// that hold too few rows or line up with their neighbour as a table does, which stay with it.
QList<QRect> bandColumns(const QList<SplitLines::Block>& blocks, const QList<QRect>& letters, const QList<QRect>& ink, const QList<QRect>& rules,
                         const QRect& band, int height)
{
    QList<QRect> inBand;
    for (const QRect& piece : letters) {
        if (band.contains(piece)) inBand.append(piece);
    }
    // Marks smaller than a letter on a line's row (dots, commas, hyphens) go on from the letters before them: a
    // line's "[OPTION...]" leaves no gutter after its word however few letters stand above and below the dots.
    QList<QRect> marks;
    for (const QRect& piece : ink) {
        if (!band.contains(piece) || letterHigh(piece, height) || piece.width() > height) continue;
        if (std::any_of(blocks.begin(), blocks.end(), [&](const SplitLines::Block& block) {
                return !block.vertical && std::any_of(block.lines.begin(), block.lines.end(), [&](const SplitLines::Line& line) {
                    return line.box.contains(piece.center());
                });
            })) {
            marks.append(piece);
        }
    }
    QList<std::pair<QRect, bool>> pieces; // with whether it is a mark
    for (const QRect& piece : std::as_const(inBand)) pieces.append({piece, false});
    for (const QRect& mark : std::as_const(marks)) pieces.append({mark, true});
    std::sort(pieces.begin(), pieces.end(), [](const auto& a, const auto& b) { return a.first.left() < b.first.left(); });
    // Stretches of letters left to right, cut where a wide gap or a rule crosses the whole band.
    QList<QList<QRect>> stretches;
    int right = 0;
    for (const auto& [piece, mark] : std::as_const(pieces)) {
        const QRect gap(QPoint(right + 1, band.top()), QPoint(piece.left() - 1, band.bottom()));
        const bool ruled = std::any_of(rules.begin(), rules.end(), [&](const QRect& rule) {
            return rule.left() > right && rule.right() < piece.left() && (rule & band).height() >= leastRuleShareOfBand * band.height();
        });
        const bool cut = stretches.isEmpty() || gap.width() >= leastGutterLineHeights * height || (gap.width() > 0 && ruled);
        // A mark starts no column: a stretch of letters goes on over it.
        if (mark) {
            if (!cut) right = std::max(right, piece.right());
            continue;
        }
        if (cut) {
            stretches.append(QList<QRect>());
            right = piece.right();
        }
        stretches.last().append(piece);
        right = std::max(right, piece.right());
    }
    // A stretch goes on to the right in a note where a narrower gap parts one row from the letters before it and
    // that row stands between two of their rows: a status of two rows may run within a line height of it.
    for (qsizetype n = 0; n < stretches.size(); ++n) {
        const QList<QRect>& stretch = stretches[n];
        int before = std::numeric_limits<int>::min();
        for (qsizetype k = 1; k < stretch.size(); ++k) {
            before = std::max(before, stretch[k - 1].right());
            if (stretch[k].left() - before - 1 < leastNoteGapLineHeights * height) continue;
            const QList<QRect> note = stretch.mid(k);
            const QList<int> rows = rowsOf(note, height);
            if (rows.size() != 1 || !betweenRows(rows.first(), rowsOf(stretch.mid(0, k), height))) continue;
            stretches.insert(n + 1, note);
            stretches[n] = stretches[n].mid(0, k);
            break;
        }
    }
    struct Column {
        QRect box;
        QList<QRect> pieces;
        SplitLines::Block lines;
        SplitLines::Block own; // the lines of its last stretch that stood alone, to tell a table's column by
    };
    QList<Column> found;
    for (const QList<QRect>& stretch : std::as_const(stretches)) {
        Column column{{}, stretch, {}, {}};
        for (const QRect& piece : stretch) column.box |= piece;
        column.box.setTop(band.top());
        column.box.setBottom(band.bottom());
        column.lines = linesWithin(blocks, column.box);
        column.own = column.lines;
        found.append(column);
    }
    const auto join = [&](qsizetype into, qsizetype from, const SplitLines::Block& own) {
        found[into].box |= found[from].box;
        found[into].pieces += found[from].pieces;
        found[into].lines = linesWithin(blocks, found[into].box);
        found[into].own = own;
        found.removeAt(from);
    };
    // A stretch with too few rows, or as narrow as a gutter's numbers with no line but of vertical text (between
    // two others, a table's field; at the side, numbers set right, their rows ending in line), is part of the
    // column nearer to it, unless its one row stands between two rows of another column: a note beside a status of
    // two rows, and a pane's one row beyond the note, are no pieces of one line. A wider one the layout lost, or
    // one at the side whose rows end where their words do (a list of links or short words beside a page), is a
    // column of its own, joined to its neighbour only where the two line up as a table's do.
    for (qsizetype i = 0; i < found.size() && found.size() > 1;) {
        const QList<int> rows = rowsOf(found[i].pieces, height);
        const bool middle = i > 0 && i + 1 < found.size();
        const bool lost = found[i].lines.lines.isEmpty() && found[i].box.width() <= mostNumbersLineHeights * height &&
                          (middle || endInLine(found[i].pieces, height));
        if (rows.size() >= leastColumnRows && !lost) {
            ++i;
            continue;
        }
        const int before = i > 0 ? found[i].box.left() - found[i - 1].box.right() : std::numeric_limits<int>::max();
        const int after = i + 1 < found.size() ? found[i + 1].box.left() - found[i].box.right() : std::numeric_limits<int>::max();
        const qsizetype into = after < before ? i + 1 : i - 1;
        const auto besideRows = std::any_of(found.begin(), found.end(), [&](const Column& other) {
            return &other != &found[i] && betweenRows(rows.first(), rowsOf(other.pieces, height));
        });
        if (rows.size() == 1 && !found[i].lines.lines.isEmpty() && besideRows) {
            ++i;
            continue;
        }
        join(into, i, found[into].own);
        i = 0;
    }
    // Columns that line up row by row as a table's do are one.
    for (qsizetype i = 1; i < found.size();) {
        const bool ruled = std::any_of(rules.begin(), rules.end(), [&](const QRect& rule) {
            return rule.left() > found[i - 1].box.right() && rule.right() < found[i].box.left() &&
                   (rule & band).height() >= leastRuleShareOfBand * band.height();
        });
        // Where the layout lost a column's last lines, its letters show where it ends. Elsewhere the lines tell:
        // letters joined to a small table's row rules do not.
        const QList<int> leftRows = rowsOf(found[i - 1].pieces, height), rightRows = rowsOf(found[i].pieces, height);
        const auto linesLost = [](const Column& column, const QList<int>& rows) {
            int bottom = std::numeric_limits<int>::min();
            for (const SplitLines::Line& line : column.own.lines) bottom = std::max(bottom, line.box.bottom());
            return rows.last() > bottom;
        };
        const bool endTogether = (!linesLost(found[i - 1], leftRows) && !linesLost(found[i], rightRows)) ||
                                 std::abs(leftRows.last() - rightRows.last()) <= mostRowOffset * height;
        if (endTogether && tableColumns(found[i - 1].own, found[i].own, height, ruled, ink)) {
            join(i - 1, i, found[i].own);
        } else {
            ++i;
        }
    }
    QList<QRect> columns;
    for (const Column& column : std::as_const(found)) columns.append(column.box);
    if (columns.size() < 2) return {};
    // With room around their words, which are lost where they touch the area's edge, short of a rule between;
    // columns parted by a rule end where it does (a terminal's status line below its panes is one line).
    const int room = std::max(2, height / 2);
    // Clear of the rule's blurred edge, which reads as a bar.
    const int clear = std::max(2, height / 8);
    QList<QRect> read;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        QRect area = columns[i].adjusted(-room, -room, room, room);
        // No further than halfway to a column beside it that no rule parts from it: a note may stand within a line
        // height of a status.
        const auto ruledBetween = [&](const QRect& left, const QRect& right) {
            return std::any_of(rules.begin(), rules.end(), [&](const QRect& rule) { return rule.left() > left.right() && rule.right() < right.left(); });
        };
        if (i > 0 && !ruledBetween(columns[i - 1], columns[i])) area.setLeft(std::max(area.left(), (columns[i - 1].right() + columns[i].left()) / 2 + 1));
        if (i + 1 < columns.size() && !ruledBetween(columns[i], columns[i + 1])) {
            area.setRight(std::min(area.right(), (columns[i].right() + columns[i + 1].left()) / 2));
        }
        const auto besideRule = [&](const QRect& rule) {
            area.setTop(std::max(area.top(), rule.top()));
            area.setBottom(std::min(area.bottom(), rule.bottom()));
        };
        for (const QRect& rule : rules) {
            if (i > 0 && rule.left() > columns[i - 1].right() && rule.right() < columns[i].left()) {
                area.setLeft(std::max(area.left(), rule.right() + 1 + clear));
                besideRule(rule);
            }
            if (i + 1 < columns.size() && rule.left() > columns[i].right() && rule.right() < columns[i + 1].left()) {
                area.setRight(std::min(area.right(), rule.left() - 1 - clear));
                besideRule(rule);
            }
        }
        // With what its letters are joined to: a link's underline touching them makes a piece wider than a
        // letter, and the letters on it would be cut at the area's edge. An underline starts where its text does,
        // a little left of its first letter's ink, which may be the band's edge; a frame round a row reaches
        // above and below the band.
        const QRect near = band.adjusted(-room, 0, room, 0);
        for (const QRect& piece : ink) {
            if (!near.contains(piece) || !piece.intersects(area) || area.contains(piece)) continue;
            const QRect grown = area | piece;
            const bool reaches = (i > 0 && grown.left() <= columns[i - 1].right()) || (i + 1 < columns.size() && grown.right() >= columns[i + 1].left());
            if (!reaches && std::none_of(rules.begin(), rules.end(), [&](const QRect& rule) { return rule.intersects(piece); })) area = grown;
        }
        read.append(area);
    }
    return read;
}

} // namespace

QList<QRect> SplitLines::cells(const QList<Block>& blocks, const QRect& area, const QList<QRect>& ink)
{
    QList<QRect> lines;
    for (const Block& block : blocks) {
        if (block.vertical) continue;
        for (const Line& line : block.lines) {
            if (area.contains(line.box.center())) lines.append(line.box);
        }
    }
    const int height = usualHeight(lines);
    if (height <= 0) return {};
    QList<QRect> inside;
    for (const QRect& piece : ink) {
        if (letterSized(piece, height) && area.contains(piece)) inside.append(piece);
    }
    std::sort(inside.begin(), inside.end(), [](const QRect& a, const QRect& b) { return a.left() < b.left(); });
    QList<QRect> stretches;
    for (const QRect& piece : std::as_const(inside)) {
        if (stretches.isEmpty() || piece.left() - stretches.last().right() - 1 >= leastGutterLineHeights * height) {
            stretches.append(piece);
        } else {
            stretches.last() |= piece;
        }
    }
    // A column as narrow as a gutter's numbers is read with the cells beside it: a digit alone in its block
    // reads as a mark.
    for (qsizetype i = 0; i < stretches.size() && stretches.size() > 1;) {
        if (stretches[i].width() > mostNumbersLineHeights * height) {
            ++i;
            continue;
        }
        const qsizetype into = i + 1 < stretches.size() ? i + 1 : i - 1;
        stretches[into] |= stretches[i];
        stretches.removeAt(i);
    }
    if (stretches.size() < 2) return {};
    // Only where a column's cells hold sentences: fields of a word or two read as one block keep their digits,
    // which a block of their own misreads.
    const bool sentences = std::any_of(stretches.begin(), stretches.end(), [&](const QRect& stretch) {
        qsizetype rows = 0, wordy = 0;
        for (const Block& block : blocks) {
            if (block.vertical) continue;
            for (const Line& line : block.lines) {
                const auto words = std::count_if(line.words.begin(), line.words.end(), [&](const QRect& word) {
                    return area.contains(word.center()) && word.center().x() >= stretch.left() && word.center().x() <= stretch.right();
                });
                rows += words > 0 ? 1 : 0;
                wordy += words >= leastWordsOfProse ? 1 : 0;
            }
        }
        return 2 * wordy > rows;
    });
    if (!sentences) return {};
    // Each to the middle of the gutters beside it and of the rows above and below.
    const QList<int> rows = rowsOf(inside, height);
    QList<QRect> cells;
    for (qsizetype i = 0; i < stretches.size(); ++i) {
        const int left = i > 0 ? (stretches[i - 1].right() + stretches[i].left()) / 2 : area.left();
        const int right = i + 1 < stretches.size() ? (stretches[i].right() + stretches[i + 1].left()) / 2 : area.right();
        for (qsizetype row = 0; row < rows.size(); ++row) {
            const int top = row > 0 ? (rows[row - 1] + rows[row]) / 2 : area.top();
            const int bottom = row + 1 < rows.size() ? (rows[row] + rows[row + 1]) / 2 : area.bottom();
            const QRect cell(QPoint(left, top), QPoint(right, bottom));
            if (std::any_of(inside.begin(), inside.end(), [&](const QRect& piece) { return cell.contains(piece.center()); })) cells.append(cell);
        }
    }
    return cells;
}

QList<QList<QRect>> SplitLines::columns(const QList<Block>& blocks, const QList<QRect>& ink, const QList<QRect>& taken)
{
    QList<QRect> lines;
    for (const Block& block : blocks) {
        if (block.vertical) continue;
        for (const Line& line : block.lines) lines.append(line.box);
    }
    const int height = usualHeight(lines);
    if (height <= 0) return {};
    // A paragraph spaced wider than usual stands a blank apart that is no blank line: a band ends at a blank a
    // line height wider than the usual gap between the lines of paragraphs (lines of several words, three at
    // least; a dialog's or a table's rows stand apart as they please, also a table's column of sentences, whose
    // rows stand on the rows of two blocks or more, cells the layout cut out of their columns among them: a list
    // beside prose spaced as wide may line up with it).
    const auto cellsOfRows = [&](const Block& block) {
        return std::count_if(blocks.begin(), blocks.end(), [&](const Block& other) {
                   return &other != &block && !other.vertical && rowsLineUp(block, other, height);
               }) >= 2;
    };
    QList<int> gaps;
    for (const Block& block : blocks) {
        const auto wordy = std::count_if(block.lines.begin(), block.lines.end(), [](const Line& line) { return line.words.size() >= leastWordsOfProse; });
        if (block.vertical || block.lines.size() < 3 || 2 * wordy <= block.lines.size() || cellsOfRows(block)) continue;
        for (qsizetype i = 1; i < block.lines.size(); ++i) gaps.append(block.lines[i].box.top() - block.lines[i - 1].box.bottom() - 1);
    }
    const double bandGap = std::max(leastBandGapLineHeights * height, double(median(gaps) + height));
    const QList<QRect> rules = rulesIn(ink + taken, height);
    const QList<QRect> letters = lettersBeside(rules, ink, height);
    // Bands top to bottom, parted by blank rows; a rule holds a band together as letters do.
    QList<QRect> pieces = letters + rules;
    std::sort(pieces.begin(), pieces.end(), [](const QRect& a, const QRect& b) { return a.top() < b.top(); });
    QList<QRect> bands;
    for (const QRect& piece : std::as_const(pieces)) {
        if (bands.isEmpty() || piece.top() - bands.last().bottom() - 1 >= bandGap) {
            bands.append(piece);
        } else {
            bands.last() |= piece;
        }
    }
    QList<QList<QRect>> found;
    for (const QRect& band : std::as_const(bands)) {
        if (const QList<QRect> columns = bandColumns(blocks, letters, ink, rules, band, height); !columns.isEmpty()) found.append(columns);
    }
    return found;
}

QList<QRect> SplitLines::letters(const QList<QRect>& lines, const QList<QRect>& ink)
{
    const int height = usualHeight(lines);
    QList<QRect> letters;
    for (const QRect& piece : ink) letters += lettersOf(piece, height);
    return letters;
}

QList<QRect> SplitLines::lostText(const QList<QRect>& lines, const QList<QRect>& letters, const PanelEdge& panelEdge)
{
    const int height = usualHeight(lines);
    QList<QRect> lost;
    for (const QRect& piece : letters) {
        if (!inLine(piece, lines)) lost.append(piece);
    }
    if (lost.size() < leastLostLetters) return {};
    // Each lost letter with the lines next to it on its row, left and right. A gutter's numbers, which start
    // their rows, go with the lines to their right even where the gutter is a panel of its own shade.
    const QList<QRect> numbers = gutters(lost, height);
    QList<QRect> areas;
    for (const QRect& piece : lost) {
        QRect area = piece;
        const QRect* left = nullptr;
        const QRect* right = nullptr;
        for (const QRect& line : lines) {
            if (sameRow(line, piece) && line.right() < piece.left() && (!left || line.right() > left->right()) && !panelEdge(between(line, piece))) {
                left = &line;
            }
        }
        const bool number = !left && std::any_of(numbers.begin(), numbers.end(), [&](const QRect& gutter) { return gutter.contains(piece); });
        for (const QRect& line : lines) {
            if (sameRow(line, piece) && line.left() > piece.right() && (!right || line.left() < right->left()) &&
                (number || !panelEdge(between(piece, line)))) {
                right = &line;
            }
        }
        if (left) area |= *left;
        if (right) area |= *right;
        areas.append(area);
    }
    // Areas of neighbouring rows become one (swept top to bottom), and so do those of one row, short of a
    // panel's edge between them (a row of which no line was read); an area takes in every line it cuts; areas
    // that then meet become one, until none changes.
    std::sort(areas.begin(), areas.end(), [](const QRect& a, const QRect& b) { return a.top() < b.top(); });
    QList<QRect> merged;
    for (const QRect& area : std::as_const(areas)) {
        const auto near = std::find_if(merged.begin(), merged.end(), [&](const QRect& other) {
            if (other.adjusted(0, -3 * height / 2, 0, 3 * height / 2).intersects(area)) return true;
            if (!sameRow(other, area)) return false;
            const QRect gap = other.right() < area.left() ? between(other, area) : between(area, other);
            return gap.width() <= 0 || !panelEdge(gap);
        });
        if (near == merged.end()) {
            merged.append(area);
        } else {
            *near |= area;
        }
    }
    for (bool grown = true; grown;) {
        grown = false;
        for (QRect& area : merged) {
            for (const QRect& line : lines) {
                if (!line.intersects(area) || area.contains(line)) continue;
                area |= line;
                grown = true;
            }
        }
        for (qsizetype i = 0; i < merged.size() && !grown; ++i) {
            for (qsizetype j = i + 1; j < merged.size() && !grown; ++j) {
                if (!merged[i].intersects(merged[j])) continue;
                merged[i] |= merged[j];
                merged.removeAt(j);
                grown = true;
            }
        }
    }
    areas = merged;
    const int room = std::max(2, height / 2);
    QList<QRect> found;
    for (const QRect& area : areas) {
        const auto inside = std::count_if(lost.begin(), lost.end(), [&](const QRect& piece) { return area.contains(piece); });
        if (inside >= leastLostLetters) found.append(area.adjusted(-room, -room, room, room));
    }
    return found;
}

bool SplitLines::sameRow(const QRect& a, const QRect& b)
{
    const int overlap = std::min(a.bottom(), b.bottom()) - std::max(a.top(), b.top()) + 1;
    return 2 * overlap >= std::min(a.height(), b.height());
}

qsizetype SplitLines::read(const QList<QRect>& lines, const QList<QRect>& letters, const QRect& area)
{
    return std::count_if(letters.begin(), letters.end(),
                         [&](const QRect& piece) { return area.contains(piece.center()) && inLine(piece, lines); });
}

QList<QRect> SplitLines::regions(const QList<Block>& blocks, const BlankRun& blankRun, const PanelEdge& panelEdge,
                                 const QList<QRect>& ink)
{
    // Groups of blocks joined pair by pair; each block names its group's first block.
    QList<qsizetype> group(blocks.size());
    std::iota(group.begin(), group.end(), 0);
    const auto root = [&](qsizetype i) {
        while (group[i] != i) i = group[i] = group[group[i]];
        return i;
    };
    const auto unite = [&](qsizetype i, qsizetype j) {
        const qsizetype a = root(i), b = root(j);
        group[std::max(a, b)] = std::min(a, b);
    };
    // A table's columns with the cells the layout cut out of them below, top to bottom; each such cell is read
    // with its column.
    QList<Block> columns = blocks;
    QList<std::optional<qsizetype>> cell(blocks.size());
    QList<qsizetype> byTop(blocks.size());
    std::iota(byTop.begin(), byTop.end(), 0);
    std::stable_sort(byTop.begin(), byTop.end(), [&](qsizetype a, qsizetype b) { return blocks[a].box.top() < blocks[b].box.top(); });
    for (const qsizetype j : std::as_const(byTop)) {
        if (blocks[j].vertical || blocks[j].lines.size() != 1) continue;
        for (qsizetype i = 0; i < columns.size(); ++i) {
            if (i == j || cell[i] || columns[i].vertical || !nextCell(columns[i], blocks[j].lines.first())) continue;
            columns[i].lines.append(blocks[j].lines.first());
            columns[i].box |= blocks[j].box;
            cell[j] = i;
            break;
        }
    }
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        for (qsizetype j = i + 1; j < blocks.size(); ++j) {
            if (!cell[i] && !cell[j] && piecesOfSameLines(columns[i], columns[j], blankRun, panelEdge, ink)) unite(i, j);
        }
    }
    // Only where the column is read with others: a column alone is read as the layout found it.
    for (qsizetype j = 0; j < blocks.size(); ++j) {
        if (!cell[j]) continue;
        const qsizetype column = root(*cell[j]);
        const bool joined = std::any_of(byTop.begin(), byTop.end(), [&](qsizetype i) { return i != *cell[j] && !cell[i] && root(i) == column; });
        if (joined) unite(*cell[j], j);
    }
    QList<std::optional<QRect>> widened;
    for (const Block& block : blocks) widened.append(withDroppedWords(block, ink));
    // An area read as one block takes in every block it overlaps (one widened over another's words, or a
    // layout block across others' lines): read apart, their lines would be read twice or cut in two.
    // Keyed by the group's first block, so in reading order.
    QMap<qsizetype, QRect> joined;
    for (bool grown = true; grown;) {
        // Every group's box; the areas are the groups of two or more blocks, or of a widened one.
        QMap<qsizetype, QRect> boxes;
        QSet<qsizetype> areas;
        for (qsizetype i = 0; i < blocks.size(); ++i) {
            const qsizetype first = root(i);
            boxes[first] |= widened[i].value_or(blocks[i].box);
            if (first != i || widened[i]) areas.insert(first);
        }
        joined.clear();
        for (const qsizetype first : areas) joined[first] = boxes.value(first);
        grown = false;
        for (auto region = joined.cbegin(); region != joined.cend() && !grown; ++region) {
            for (auto other = boxes.cbegin(); other != boxes.cend() && !grown; ++other) {
                if (other.key() == region.key() || !other.value().intersects(region.value())) continue;
                unite(region.key(), other.key());
                grown = true;
            }
        }
    }
    QMap<qsizetype, QList<int>> heights;
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        if (blocks[i].vertical) continue;
        for (const Line& line : blocks[i].lines) heights[root(i)].append(line.box.height());
    }
    // With room around the words, which are lost where they touch the area's edge, short of the lines above and
    // below: the rest of the page is read with the region blanked, and a line set close under it would lose the
    // tops of its letters ("tne" for "the"), the region reading the cut-off parts as stray marks.
    QList<QRect> regions;
    for (auto group = joined.cbegin(); group != joined.cend(); ++group) {
        const int room = std::max(2, median(heights.value(group.key())) / 2);
        const QRect& box = group.value();
        QRect region = box.adjusted(-room, -room, room, room);
        for (qsizetype i = 0; i < blocks.size(); ++i) {
            if (blocks[i].vertical || root(i) == group.key()) continue;
            for (const Line& line : blocks[i].lines) {
                if (line.box.right() < region.left() || line.box.left() > region.right()) continue;
                if (line.box.bottom() < box.top()) region.setTop(std::max(region.top(), line.box.bottom() + 1));
                if (line.box.top() > box.bottom()) region.setBottom(std::min(region.bottom(), line.box.top() - 1));
            }
        }
        regions.append(region);
    }
    return regions;
}

} // namespace vesk
