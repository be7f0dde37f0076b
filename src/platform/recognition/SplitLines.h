#pragma once

#include <QList>
#include <QRect>

#include <functional>

namespace vesk {

// Tesseract's layout analysis takes words that line up from row to row (a terminal's "Line 7 text", a
// monospace table) for the edges of columns, and cuts every line into side-by-side blocks that are then read
// one after the other, a column at a time; a column of numbers can even pass for vertical text or be lost. A block
// cursor at the start of a terminal's row can make it drop the first columns altogether; a listing's fields,
// padded far apart, come out as columns of one word a line. This finds those blocks in a page's layout, and the
// words the layout dropped before them, so that each group of them can be read again as one block of whole
// lines; columns of prose stay apart. It also finds text a reading left out altogether.
class SplitLines {
public:
    struct Line {
        QRect box;
        QList<QRect> words;
    };
    struct Block {
        QRect box;
        bool vertical = false; // taken for vertical text
        QList<Line> lines;
    };

    // Whether `area` of the page holds a run of more than `width` columns without ink.
    using BlankRun = std::function<bool(const QRect& area, int width)>;
    // Whether `area` of the page is crossed from its top to its bottom by the edge of a panel: a change of
    // background or a rule between a side panel and the rest of a window.
    using PanelEdge = std::function<bool(const QRect& area)>;

    // `blocks` are the text blocks of a page in reading order, `ink` the boxes of the page's connected pieces
    // of ink. Returns the areas that hold two or more blocks cut out of the same lines, or a block whose lines
    // go on to the left in words the layout dropped, in the reading order of their first block, with room
    // around their words. Blocks on the two sides of a panel's edge are never joined.
    static QList<QRect> regions(const QList<Block>& blocks, const BlankRun& blankRun, const PanelEdge& panelEdge,
                                const QList<QRect>& ink);

    // The cells of a table of sentences that `area` (one of the regions()) holds, each a row high, to be read as
    // a line each and joined row by row: the engine drops the full stop before a wide gap, and at the end of a
    // line in a block of several. Its columns are the stretches of its letters (of `ink`) between gutters of
    // ground that run the area's whole height, a column as narrow as numbers with the one beside it; none when
    // no such gutter parts the area or no column's cells hold sentences.
    static QList<QRect> cells(const QList<Block>& blocks, const QRect& area, const QList<QRect>& ink);

    // The columns of a page that stand side by side, a gutter of ground or a vertical rule between them
    // running their whole height, as areas to read one block of whole lines each: a list beside prose, panes or
    // windows side by side, columns of prose. `ink` is as for regions(), `rules` the pieces of the rules the
    // layout took out of it. Returned band by band, top to bottom (a band ends at a blank as high as a line),
    // each band's columns left to right; a band whose lines cross no gutter, or whose columns line up row by
    // row as a table's do, has none.
    static QList<QList<QRect>> columns(const QList<Block>& blocks, const QList<QRect>& ink, const QList<QRect>& rules);

    // The pieces of `ink` the size of the letters of these lines (their boxes): no dot, rule or picture; a
    // wide piece a letter high (a word whose letters touch) as its parts a line high wide.
    static QList<QRect> letters(const QList<QRect>& lines, const QList<QRect>& ink);
    // The areas around text that a reading with these `lines` left out: several of the `letters` outside every
    // line, taken with the lines read beside them on the same rows (on the same side of a panel's edge), so
    // that each area can be read again as one block of whole lines.
    static QList<QRect> lostText(const QList<QRect>& lines, const QList<QRect>& letters, const PanelEdge& panelEdge);
    // Whether two boxes stand on the same row: they share half the height of the smaller.
    static bool sameRow(const QRect& a, const QRect& b);
    // How many of the `letters` within `area` lie inside one of the lines.
    static qsizetype read(const QList<QRect>& lines, const QList<QRect>& letters, const QRect& area);
};

} // namespace vesk
