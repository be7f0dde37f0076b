#include "platform/recognition/SplitLines.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace vesk;

namespace {

// A block of `rows` lines 16 pixels high every `step` pixels from `top`, as a paragraph's lines stand unless
// set apart; each line holds the words given by their left edge and width.
SplitLines::Block block(int rows, const QList<QPair<int, int>>& words, bool vertical = false, int top = 20, int step = 28)
{
    SplitLines::Block result;
    result.vertical = vertical;
    for (int row = 0; row < rows; ++row) {
        SplitLines::Line line;
        for (const auto& [left, width] : words) {
            line.words.append(QRect(left, top + step * row, width, 16));
            line.box |= line.words.last();
        }
        result.lines.append(line);
        result.box |= line.box;
    }
    return result;
}

// The page as the engine sees it: ink only inside these areas.
SplitLines::BlankRun inkIn(const QList<QRect>& ink)
{
    return [ink](const QRect& area, int width) {
        int run = 0;
        for (int x = area.left(); x <= area.right(); ++x) {
            const bool inked = std::any_of(ink.begin(), ink.end(), [&](const QRect& rect) {
                return rect.intersects(QRect(x, area.top(), 1, area.height()));
            });
            run = inked ? 0 : run + 1;
            if (run > width) return true;
        }
        return false;
    };
}

// Pieces of ink 12 pixels wide, 16 high, one pixel apart, from `left` on each of `rows` lines as block() lays them.
QList<QRect> glyphs(int rows, int left, int count)
{
    QList<QRect> pieces;
    for (int row = 0; row < rows; ++row) {
        for (int glyph = 0; glyph < count; ++glyph) pieces.append(QRect(left + 13 * glyph, 20 + 28 * row, 12, 16));
    }
    return pieces;
}

const SplitLines::PanelEdge noPanels = [](const QRect&) { return false; };

} // namespace

TEST(SplitLines, FindsWholeTerminalLinesButNotColumnsOrIcons)
{
    const SplitLines::Block line = block(29, {{20, 52}});
    const SplitLines::Block text = block(29, {{122, 52}});
    const SplitLines::Block numbers = block(1, {{92, 12}}, true);
    // "Line", the numbers and "text" in a row, whatever the layout kept of the numbers, or columns of one
    // word a line three line heights apart, as a listing's fields stand. Room of half a line height around
    // the joined area.
    const QRect joined = QRect(20, 20, 154, 800).adjusted(-8, -8, 8, 8);
    // A table's column of sentences, its rows set apart: the third, shorter, leaves room for the next one's first
    // word, where a paragraph's lines break.
    SplitLines::Block sentences = block(5, {{300, 40}, {346, 40}, {392, 40}, {438, 40}, {484, 40}}, false, 20, 40);
    sentences.lines[2].words.resize(3);
    sentences.lines[2].box = QRect(300, 100, 132, 16);
    struct Case {
        const char* name;
        QList<SplitLines::Block> blocks;
        QList<QRect> ink;
        QList<QRect> regions;
    };
    const Case cases[] = {
        {"numbers lost", {line, text}, {QRect(92, 20, 12, 800)}, {joined}},
        {"numbers taken for vertical text", {line, numbers, text}, {}, {joined}},
        {"fields apart", {line, text}, {}, {joined}},
        {"fields too far apart", {line, block(29, {{500, 52}})}, {}, {}},
        // A table's columns far apart, their rows lining up one to one; a middle column the layout lost
        // lies between them.
        {"table columns", {block(7, {{20, 52}}), block(7, {{300, 40}})}, {}, {QRect(20, 20, 320, 184).adjusted(-8, -8, 8, 8)}},
        // A side panel's names beside a document's lines, three line heights apart: the rows of the
        // document go on below the panel's.
        {"a list beside a document", {block(8, {{20, 52}}), block(12, {{120, 40}, {166, 40}})}, {}, {}},
        // Line numbers taken for vertical text, a gutter's width from the code.
        {"line numbers beside code", {block(1, {{20, 12}}, true), block(12, {{60, 40}, {106, 40}})}, {},
         {QRect(20, 20, 126, 324).adjusted(-8, -8, 8, 8)}},
        // A block that the joined area cuts is read with it.
        {"a block across the area's edge", {line, text, block(1, {{150, 110}}, false, 400)}, {}, {QRect(20, 20, 240, 800).adjusted(-8, -8, 8, 8)}},
        // Prose with word gaps of 6 pixels and a gutter of 20 (over a line height), or of one word gap.
        {"two columns", {block(29, {{20, 40}, {66, 40}}), block(29, {{126, 40}, {172, 40}})}, {}, {}},
        {"one word gap apart", {block(29, {{20, 40}, {66, 40}}), block(29, {{112, 40}})}, {}, {QRect(20, 20, 132, 800).adjusted(-8, -8, 8, 8)}},
        // The layout kept only "text": "Line" and the numbers stand before it, within a word gap.
        {"words dropped before the lines", {text}, glyphs(29, 20, 4) + glyphs(29, 92, 2), {joined}},
        {"an icon before each line", {text}, glyphs(29, 100, 1), {}},
        {"stacked", {block(3, {{20, 52}}), block(3, {{80, 52}}, false, 200)}, {QRect(0, 0, 200, 400)}, {}},
        // A table's column whose cells beside it the layout cut out one by one, some lost.
        {"cells cut out one by one",
         {block(7, {{20, 52}}), block(1, {{300, 40}}), block(1, {{300, 40}}, false, 76), block(1, {{300, 40}}, false, 188)},
         {},
         {QRect(20, 20, 320, 184).adjusted(-8, -8, 8, 8)}},
        // A side panel's names beside prose on the same ground, its rows lining up with the prose's.
        {"a list beside prose", {block(7, {{20, 52}}), block(7, {{300, 40}, {346, 40}, {392, 40}, {438, 40}, {484, 40}})}, {}, {}},
        // A paragraph spaced as wide as a table's rows, its lines broken where the next word would not fit: no
        // table's.
        {"a paragraph spaced wide beside a word a line",
         {block(5, {{20, 52}}, false, 20, 40), block(5, {{300, 40}, {346, 40}, {392, 40}, {438, 40}, {484, 40}}, false, 20, 40)},
         {},
         {}},
        // The same lines each ending in a full stop after the first (a heading): sentences in a table's cells.
        {"sentences each in a cell, as long as a paragraph's lines",
         {block(5, {{20, 52}}, false, 20, 40), block(5, {{300, 40}, {346, 40}, {392, 40}, {438, 40}, {484, 40}}, false, 20, 40)},
         {QRect(520, 72, 3, 3), QRect(520, 112, 3, 3), QRect(520, 152, 3, 3), QRect(520, 192, 3, 3)},
         {QRect(20, 20, 504, 176).adjusted(-8, -8, 8, 8)}},
        // Also where the rows stand as close as a paragraph's.
        {"sentences each in a cell, set close",
         {block(5, {{20, 52}}), block(5, {{300, 40}, {346, 40}, {392, 40}, {438, 40}, {484, 40}})},
         {QRect(520, 60, 3, 3), QRect(520, 88, 3, 3), QRect(520, 116, 3, 3), QRect(520, 144, 3, 3)},
         {QRect(20, 20, 504, 128).adjusted(-8, -8, 8, 8)}},
        // A table's rows set apart, with sentences in their cells: beside a column of days, or of labels.
        {"a table of sentences",
         {block(5, {{20, 52}}, false, 20, 40), sentences},
         {},
         {QRect(20, 20, 504, 176).adjusted(-8, -8, 8, 8)}},
        // Its last row's cells cut out of their columns one by one, each a line of its own: read with the rows
        // above. A note two rows below the table, or one not in line with a column, is no cell of it.
        {"a table's last row cut out",
         {block(5, {{20, 52}}, false, 20, 40), sentences,
          block(1, {{20, 52}}, false, 220), block(1, {{300, 40}, {346, 40}, {392, 40}, {438, 40}, {484, 40}}, false, 220)},
         {},
         {QRect(20, 20, 504, 216).adjusted(-8, -8, 8, 8)}},
        {"a note below a table",
         {block(5, {{20, 52}}, false, 20, 40), sentences,
          block(1, {{300, 40}, {346, 40}, {392, 40}, {438, 40}}, false, 260), block(1, {{320, 40}, {366, 40}, {412, 40}}, false, 220)},
         {},
         {QRect(20, 20, 504, 176).adjusted(-8, -8, 8, 8)}},
        {"a table of labels and values",
         {block(5, {{20, 40}, {66, 40}}, false, 20, 40), block(5, {{300, 40}, {346, 40}, {392, 40}}, false, 20, 40)},
         {},
         {QRect(20, 20, 412, 176).adjusted(-8, -8, 8, 8)}},
        // A form's labels beside its fields, which go on below them in check boxes.
        {"a form's labels and fields",
         {block(3, {{20, 40}, {66, 40}}, false, 20, 40), block(5, {{300, 40}, {346, 40}, {392, 40}}, false, 20, 40)},
         {},
         {QRect(20, 20, 412, 176).adjusted(-8, -8, 8, 8)}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(SplitLines::regions(test.blocks, inkIn(test.ink), noPanels, test.ink), test.regions);
    }
    // A table's columns on both sides of a panel's edge are a side panel beside a document; line numbers in a
    // gutter of their own shade still go with their lines.
    const SplitLines::PanelEdge everywhere = [](const QRect&) { return true; };
    EXPECT_EQ(SplitLines::regions(cases[4].blocks, inkIn({}), everywhere, {}), QList<QRect>());
    EXPECT_EQ(SplitLines::regions(cases[6].blocks, inkIn({}), everywhere, {}), cases[6].regions);
    // A file list on a panel of its own before those numbers is not theirs.
    EXPECT_EQ(SplitLines::regions({block(6, {{20, 52}}), block(1, {{120, 12}}, true)}, inkIn({}), everywhere, {}), QList<QRect>());
    // The room round a region stops short of lines set close above and below it, which the rest of the page
    // reads with the region blanked.
    const QList<SplitLines::Block> closeRows{block(1, {{20, 300}}, false, -2), line, text, block(1, {{20, 300}}, false, 826)};
    EXPECT_EQ(SplitLines::regions(closeRows, inkIn({}), noPanels, {}), QList<QRect>{QRect(QPoint(12, 14), QPoint(181, 825))});
}

namespace {

// Lines of words given by their left edge and number of glyphs, the glyphs as glyphs() lays them, from `top`
// every 28 pixels; with the ink of their glyphs.
struct Text {
    SplitLines::Block block;
    QList<QRect> ink;
};
Text text(int rows, const QList<QPair<int, int>>& words, int top = 20, bool vertical = false, int step = 28)
{
    Text result;
    result.block.vertical = vertical;
    for (int row = 0; row < rows; ++row) {
        SplitLines::Line line;
        for (const auto& [left, count] : words) {
            line.words.append(QRect(left, top + step * row, 13 * count - 1, 16));
            line.box |= line.words.last();
            for (int glyph = 0; glyph < count; ++glyph) result.ink.append(QRect(left + 13 * glyph, top + step * row, 12, 16));
        }
        result.block.lines.append(line);
        result.block.box |= line.box;
    }
    return result;
}

} // namespace

TEST(SplitLines, PartsColumnsAtAGutterOrARuleButNotATablesColumns)
{
    // Prose of four words a line, or the fields of a table: one word a line on the same rows.
    const QList<QPair<int, int>> prose{{0, 5}, {71, 5}, {142, 5}, {213, 5}};
    const auto shifted = [](QList<QPair<int, int>> words, int by) {
        for (auto& word : words) word.first += by;
        return words;
    };
    const Text list = text(5, {{20, 8}});
    const Text beside = text(5, shifted(prose, 200), 30); // rows between the list's
    const Text fields = text(5, {{200, 4}});
    const Text left = text(6, shifted(prose, 20)), right = text(6, shifted(prose, 320));
    const Text status = text(1, {{20, 6}, {400, 6}}, 20 + 28 * 6);
    const QRect rule(304, 18, 2, 28 * 6 - 10);
    const Text files = text(6, {{20, 8}}), numbers = text(6, {{220, 1}}, 20, true), code = text(6, shifted(prose, 260));
    // A process table: ids and names, then numbers set in columns, four fields a row as many words as prose.
    const Text ids = text(5, {{20, 4}, {80, 3}}), figures = text(5, {{200, 2}, {235, 1}, {255, 7}, {352, 6}});
    const QRect paneRule(160, 18, 2, 28 * 5 - 10);
    // Prose whose words fall where its sentences put them, a row at a time.
    QList<Text> sentences;
    const QList<QList<QPair<int, int>>> sentenceRows{{{20, 4}, {73, 6}, {152, 3}}, {{20, 7}, {112, 2}, {141, 5}},
                                                      {{20, 3}, {60, 5}, {126, 4}}, {{20, 5}, {86, 8}},
                                                      {{20, 6}, {99, 3}, {138, 4}}};
    for (qsizetype row = 0; row < sentenceRows.size(); ++row) sentences.append(text(1, sentenceRows[row], 20 + 28 * int(row)));
    const Text farFigures = text(5, {{260, 2}, {295, 1}, {315, 7}, {412, 6}});
    // A tree's names beside sizes set right and dates, as many words a row as prose but starting where the
    // sizes' widths put them.
    QList<Text> treeFields;
    const int sizeLefts[] = {200, 213, 226, 213, 239};
    for (int row = 0; row < 5; ++row) {
        treeFields.append(text(1, {{sizeLefts[row], 2}, {252, 2}, {290, 1}, {310, 3}, {360, 4}}, 20 + 28 * row));
    }
    // A status of two rows with a note set between them ("Saved on this computer"), a pane of two rows beside.
    const Text twoRows = text(2, shifted(prose, 200)), note = text(1, {{520, 6}}, 34), pane = text(2, {{700, 8}});
    // The status runs within a line height of the note (it ends at 477); or the note stands nearer the pane.
    const Text nearNote = text(1, {{494, 6}}, 34), farNote = text(1, {{570, 6}}, 34), nearPane = text(2, {{690, 8}});
    // The note in words, and the pane's one row of words set between the status's rows too, where a blank parts
    // it from the pane's buttons.
    const Text noteWords = text(1, {{520, 5}, {591, 2}, {624, 4}, {681, 8}}, 34), paneRow = text(1, {{830, 4}, {889, 2}, {920, 5}}, 34);
    // A word on the status's first row a line height after it is no note.
    const Text onItsRow = text(1, {{494, 6}});
    // A manual's synopsis, "grep [OPTION...] PATTERNS [FILE...]": the dots after the word leave a gutter's width
    // without letters on every row.
    QList<Text> synopsis;
    const QList<QList<QPair<int, int>>> synopsisRows{{{20, 4}, {73, 7}, {200, 8}, {311, 7}},
                                                     {{20, 4}, {73, 7}, {200, 2}, {233, 8}, {344, 3}, {396, 7}},
                                                     {{20, 4}, {73, 7}, {200, 2}, {233, 12}, {396, 3}, {448, 7}}};
    for (int row = 0; row < 3; ++row) {
        synopsis.append(text(1, synopsisRows[row], 20 + 28 * row));
        for (int dot = 0; dot < 3; ++dot) synopsis.last().ink.append(QRect(168 + 10 * dot, 20 + 28 * row + 13, 3, 3));
    }
    // A list whose last line the layout lost: its letters go on a row below the column beside it.
    Text cutShort = text(6, {{20, 8}});
    cutShort.block.lines.removeLast();
    cutShort.block.box = text(5, {{20, 8}}).block.box;
    // A small table's fields whose last letters joined the row rule under them, no letters any more: the lines
    // still end on the list's last row.
    Text fieldsOnARule = fields;
    fieldsOnARule.ink.removeIf([&](const QRect& glyph) { return glyph.top() == fields.block.lines.last().box.top(); });
    // A paragraph spaced as wide as a table's rows beside a word a line on each of its rows; the same words beside
    // a table's column of sentences, the third of which leaves room for the next one's first word.
    const Text words = text(5, {{20, 8}}, 20, false, 56);
    const Text paragraph = text(5, shifted(prose, 200), 20, false, 56);
    Text cellsOfSentences = paragraph;
    cellsOfSentences.block.lines[2].words.resize(2);
    cellsOfSentences.block.lines[2].box = cellsOfSentences.block.lines[2].words[0] | cellsOfSentences.block.lines[2].words[1];
    struct Case {
        const char* name;
        QList<Text> texts;
        QList<QRect> rules;
        int columns; // in the one band, 0 for none
    };
    const Case cases[] = {
        {"a list beside prose", {list, beside}, {}, 2},
        // Lines spaced a blank as high as a line and a half apart: no blank line parts the rows.
        {"a longer list beside prose spaced wide", {text(6, {{20, 8}}, 20, false, 56), text(5, shifted(prose, 200), 20, false, 56)}, {}, 2},
        {"a word a line beside a paragraph spaced wide, row for row", {words, paragraph}, {}, 2},
        {"a word a line beside a column of sentences", {words, cellsOfSentences}, {}, 0},
        {"a table's columns", {list, fields}, {}, 0},
        {"a list going on below them", {cutShort, fields}, {}, 2},
        {"a table's fields, the last one's letters joined to a rule", {list, fieldsOnARule}, {}, 0},
        // A file tree beside code in another window, on the same rows, the code going on below it.
        {"a list beside lines that go on below it", {text(6, {{20, 8}}), text(7, {{200, 3}, {250, 3}})}, {}, 2},
        {"panes parted by a rule", {left, right, status}, {rule}, 2},
        {"panes with no rule between", {left, right}, {}, 0},
        {"a single row", {text(1, {{20, 6}, {400, 6}})}, {}, 0},
        {"line numbers go with the code beside them", {files, numbers, code}, {}, 2},
        {"a table's fields, several a row", {ids, figures}, {}, 0},
        {"the same fields parted by a rule", {ids, figures}, {paneRule}, 2},
        {"prose beside a table's fields", sentences + QList<Text>{farFigures}, {}, 2},
        {"a note between a status's rows, a pane beside", {twoRows, note, pane}, {}, 3},
        {"a note a line height from a status's rows", {twoRows, nearNote, pane}, {}, 3},
        {"a note nearer the pane than the status", {twoRows, farNote, nearPane}, {}, 3},
        {"a word on a status's row a line height after it", {twoRows, onItsRow, pane}, {}, 2},
        {"a note and a pane's one row both between a status's rows", {twoRows, noteWords, paneRow}, {}, 3},
        {"a tree's names beside sizes and dates", QList<Text>{list} + treeFields, {}, 0},
        {"a word's dots on every row", synopsis, {}, 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        QList<SplitLines::Block> blocks;
        QList<QRect> ink;
        for (const Text& part : test.texts) {
            blocks.append(part.block);
            ink += part.ink;
        }
        const QList<QList<QRect>> bands = SplitLines::columns(blocks, ink, test.rules);
        if (test.columns == 0) {
            EXPECT_TRUE(bands.isEmpty());
            continue;
        }
        ASSERT_EQ(bands.size(), 1);
        ASSERT_EQ(bands[0].size(), test.columns);
        // Each text wholly in one column, the first on the left.
        for (const Text& part : test.texts) {
            if (part.block.lines.size() < 2) continue;
            EXPECT_EQ(std::count_if(bands[0].begin(), bands[0].end(), [&](const QRect& column) { return column.contains(part.block.box); }), 1);
        }
        EXPECT_TRUE(bands[0][0].contains(test.texts[0].block.box));
        // The room round a column's words stops short of the next column's.
        for (qsizetype i = 1; i < bands[0].size(); ++i) EXPECT_FALSE(bands[0][i - 1].intersects(bands[0][i]));
    }
    // Panes end where their rule does: the status line below them is one line of the rest of the page, and no
    // pane reaches over the rule.
    const QList<QRect> panes = SplitLines::columns({left.block, right.block, status.block}, left.ink + right.ink + status.ink, {rule})[0];
    for (const QRect& pane : panes) {
        EXPECT_FALSE(pane.intersects(status.block.box));
        EXPECT_FALSE(pane.intersects(rule));
    }
    // The numbers go with the code on their right, not with the file list.
    EXPECT_FALSE(SplitLines::columns({files.block, numbers.block, code.block}, files.ink + numbers.ink + code.ink, {})[0][0].intersects(numbers.block.box));

    // A list of links the layout lost beside prose is a column of its own, taking in whole a link whose last
    // letters its underline joins into one piece wider than a letter, also where the underline starts a pixel
    // left of the list's first letters; numbers it lost still go with their code.
    Text links = text(5, {{20, 8}});
    const QRect underlined(20 + 13 * 8, 20 + 28 * 2, 13 * 4 - 1, 18);
    const QRect fromItsStart(19, 20 + 28 * 3, 13 * 11, 18);
    links.ink += {underlined, fromItsStart};
    const QList<QList<QRect>> lost = SplitLines::columns({beside.block}, links.ink + beside.ink, {});
    ASSERT_EQ(lost.size(), 1);
    ASSERT_EQ(lost[0].size(), 2);
    EXPECT_TRUE(lost[0][0].contains(links.block.box | underlined | fromItsStart));
    EXPECT_FALSE(lost[0][0].intersects(beside.block.box));
    EXPECT_TRUE(SplitLines::columns({code.block}, numbers.ink + code.ink, {}).isEmpty());
    // Nor are short words it lost, as narrow as numbers but ending where they end, each of letters that touch.
    QList<QRect> shortWords;
    const int widths[] = {30, 44, 22, 38, 26};
    for (int row = 0; row < 5; ++row) shortWords.append(QRect(20, 20 + 28 * row, widths[row], 16));
    const QList<QList<QRect>> lostWords = SplitLines::columns({beside.block}, shortWords + beside.ink, {});
    ASSERT_EQ(lostWords.size(), 1);
    ASSERT_EQ(lostWords[0].size(), 2);
    EXPECT_FALSE(lostWords[0][0].intersects(beside.block.box));
}

TEST(SplitLines, FindsTextAReadingLeftOutWithTheLinesBesideItOnItsSideOfAPanel)
{
    // Two columns read line by line, 300 pixels apart, and between them a column of two-letter cells that the
    // reading left out; lines 16 pixels high every 28 as block() lays them.
    QList<QRect> lines;
    for (const SplitLines::Block& column : {block(6, {{20, 52}}), block(6, {{320, 40}})}) {
        for (const SplitLines::Line& line : column.lines) lines.append(line.box);
    }
    const QList<QRect> read = glyphs(6, 20, 4);
    const QList<QRect> cells = glyphs(6, 170, 2);
    const SplitLines::PanelEdge edgeAt300 = [](const QRect& area) { return area.left() <= 300 && area.right() >= 300; };
    QList<QRect> tableRow;
    for (const QRect& glyph : glyphs(1, 20, 4) + glyphs(1, 170, 3) + glyphs(1, 320, 2)) tableRow.append(glyph.translated(0, 224));
    struct Case {
        const char* name;
        QList<QRect> letters;
        SplitLines::PanelEdge panelEdge;
        QList<QRect> areas;
    };
    const Case cases[] = {
        // With the cells and the lines on both sides, each row and the next joined, with half a line height
        // of room.
        {"a column left out", read + cells, noPanels, {QRect(20, 20, 340, 156).adjusted(-8, -8, 8, 8)}},
        {"a panel's edge between the cells and the right column", read + cells, edgeAt300, {QRect(20, 20, 175, 156).adjusted(-8, -8, 8, 8)}},
        // A cursor or a bullet: too few letters to read again.
        {"two pieces", read + glyphs(1, 170, 2), noPanels, {}},
        {"nothing left out", read, noPanels, {}},
        // A table's row below them of which no line was read: its cells, far apart, are one area.
        {"a row left out", read + tableRow, noPanels, {QRect(20, 244, 325, 16).adjusted(-8, -8, 8, 8)}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(SplitLines::lostText(lines, test.letters, test.panelEdge), test.areas);
    }
    // Left out in a panel of their own shade at the start of the rows: line numbers go with the lines they
    // number across the panel's edge, a side panel's names do not.
    QList<QRect> code;
    for (const SplitLines::Line& line : block(6, {{320, 40}}).lines) code.append(line.box);
    EXPECT_EQ(SplitLines::lostText(code, glyphs(6, 262, 2), edgeAt300), QList<QRect>{QRect(262, 20, 98, 156).adjusted(-8, -8, 8, 8)});
    EXPECT_EQ(SplitLines::lostText(code, glyphs(6, 210, 6), edgeAt300), QList<QRect>{QRect(210, 20, 77, 156).adjusted(-8, -8, 8, 8)});
}

TEST(SplitLines, TakesAWideWordOfTouchingLettersForItsLettersButNoRuleOrPicture)
{
    // Two lines 16 pixels high read, and beside the first a word of touching letters 40 pixels wide that the
    // reading left out; a rule and a picture as wide beside the second.
    const QList<QRect> lines{QRect(20, 20, 52, 16), QRect(20, 48, 52, 16)};
    const QRect word(90, 20, 40, 16);
    const QRect rule(90, 54, 40, 2);
    const QRect picture(90, 48, 40, 40);
    const QList<QRect> letters = SplitLines::letters(lines, {word, rule, picture});
    EXPECT_EQ(letters, (QList<QRect>{QRect(90, 20, 16, 16), QRect(106, 20, 16, 16), QRect(122, 20, 8, 16)}));
    // Enough letters to be read again, with the line beside them.
    EXPECT_EQ(SplitLines::lostText(lines, letters, noPanels), QList<QRect>{QRect(20, 20, 110, 16).adjusted(-8, -8, 8, 8)});
}

TEST(SplitLines, CutsATableOfSentencesIntoItsCellsAtItsGuttersAndRows)
{
    const QRect area(0, 10, 800, 28 * 4 + 10);
    const auto cellsOf = [&](const QList<Text>& texts) {
        QList<SplitLines::Block> blocks;
        QList<QRect> ink;
        for (const Text& part : texts) {
            blocks.append(part.block);
            ink += part.ink;
        }
        return SplitLines::cells(blocks, area, ink);
    };
    // Sentences beside days and their numbers: a cell a row, the numbers' narrow column with the days.
    const Text numbers = text(4, {{20, 1}}), days = text(4, {{60, 6}});
    const Text sentences = text(4, {{200, 5}, {271, 5}, {342, 5}, {413, 5}});
    const QList<QRect> rows = cellsOf({numbers, days, sentences});
    ASSERT_EQ(rows.size(), 8);
    EXPECT_TRUE(rows[0].contains(numbers.ink[0] | days.ink[0]));
    EXPECT_FALSE(rows[0].intersects(days.ink[6]) || rows[0].intersects(sentences.ink[0]));
    EXPECT_TRUE(rows[4].contains(sentences.block.lines[0].box));
    // Fields of a word or two are read as one block, and so is prose crossed by no gutter.
    EXPECT_TRUE(cellsOf({days, text(4, {{200, 4}, {258, 2}})}).isEmpty());
    EXPECT_TRUE(cellsOf({text(4, {{20, 5}, {91, 5}, {162, 5}})}).isEmpty());
}
