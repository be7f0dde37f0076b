#include "platform/recognition/TextObservationReader.h"

#include "platform/OpenMpSectionsInPlace.h"
#include "platform/PlatformError.h"
#include "platform/recognition/ControlMarks.h"
#include "platform/recognition/DesktopFrame.h"
#include "platform/recognition/GutterNumbers.h"
#include "platform/recognition/LabelIcons.h"
#include "platform/recognition/LeptonicaDestroy.h"
#include "platform/recognition/PageGround.h"
#include "platform/recognition/ReverseVideo.h"
#include "platform/recognition/SplitLines.h"
#include "platform/recognition/StrikeThrough.h"
#include "platform/recognition/TerminalCursor.h"
#include "platform/recognition/TesseractEngine.h"

#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

#include <leptonica/allheaders.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <numeric>
#include <tuple>

namespace vesk {

namespace {

bool stopRequested(void* stop, int)
{
    return static_cast<const std::atomic<bool>*>(stop)->load(std::memory_order_relaxed);
}

// The engine's box at this level in engine pixels, edges included.
std::optional<QRect> engineBox(const tesseract::PageIterator& at, tesseract::PageIteratorLevel level)
{
    int left = 0, top = 0, right = 0, bottom = 0;
    if (!at.BoundingBox(level, &left, &top, &right, &bottom) || right <= left || bottom <= top) return std::nullopt;
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

QString textAt(const tesseract::ResultIterator& at, tesseract::PageIteratorLevel level)
{
    const std::unique_ptr<char[]> text(at.GetUTF8Text(level));
    return text ? QString::fromUtf8(text.get()).trimmed() : QString();
}

// A word read, its box in engine pixels.
struct EngineWord {
    std::optional<QRect> box;
    QString text;
    double confidence = 0;
};

// A line read, boxes in engine pixels.
struct EngineLine {
    QRect box;
    QString text;
    double confidence = 0;
    QList<EngineWord> words;
    // Of a block taken for vertical text: in a screen's text, most often a column of short words or numbers
    // read as garbage.
    bool vertical = false;
};

// The text blocks of the page's layout with their lines and words, in reading order.
QList<SplitLines::Block> layoutBlocks(tesseract::TessBaseAPI& api)
{
    QList<SplitLines::Block> blocks;
    const std::unique_ptr<tesseract::PageIterator> at(api.AnalyseLayout());
    if (!at || at->Empty(tesseract::RIL_TEXTLINE)) return blocks;
    bool text = false;
    do {
        if (at->IsAtBeginningOf(tesseract::RIL_BLOCK)) {
            const std::optional<QRect> box = engineBox(*at, tesseract::RIL_BLOCK);
            text = box && tesseract::PTIsTextType(at->BlockType());
            if (text) blocks.append({*box, at->BlockType() == tesseract::PT_VERTICAL_TEXT, {}});
        }
        const std::optional<QRect> box = engineBox(*at, tesseract::RIL_TEXTLINE);
        SplitLines::Line line{box.value_or(QRect()), {}};
        do {
            if (const std::optional<QRect> word = engineBox(*at, tesseract::RIL_WORD)) line.words.append(*word);
        } while (!at->IsAtFinalElement(tesseract::RIL_TEXTLINE, tesseract::RIL_WORD) && at->Next(tesseract::RIL_WORD));
        if (text && box) blocks.last().lines.append(line);
    } while (at->Next(tesseract::RIL_TEXTLINE));
    return blocks;
}

using EnginePage = std::shared_ptr<Pix>;

void destroy(Pix* pix)
{
    pixDestroy(&pix);
}

// The engine's black and white page.
EnginePage thresholded(tesseract::TessBaseAPI& api)
{
    return EnginePage(api.GetThresholdedImage(), destroy);
}

// A copy of its own of a page the engine goes on changing.
EnginePage copied(const EnginePage& page)
{
    return page ? EnginePage(pixCopy(nullptr, page.get()), destroy) : page;
}

// Tells runs of blank columns in the engine's page (the layout's lost blobs included).
SplitLines::BlankRun blankRun(const EnginePage& page)
{
    return [page](const QRect& area, int width) {
        if (!page) return true;
        const QRect inside = area & QRect(0, 0, int(pixGetWidth(page.get())), int(pixGetHeight(page.get())));
        const l_uint32* data = pixGetData(page.get());
        const int words = pixGetWpl(page.get());
        int run = 0;
        for (int x = inside.left(); x <= inside.right(); ++x) {
            bool ink = false;
            for (int y = inside.top(); y <= inside.bottom() && !ink; ++y) ink = GET_DATA_BIT(data + y * words, x);
            run = ink ? 0 : run + 1;
            if (run > width) return true;
        }
        return false;
    };
}

// A step of at least this many grey levels across a few pixels is the edge of a panel: a panel's light grey
// beside white is a few levels, the difference of two shades the eye still tells apart. The step is taken
// across a rule of up to three pixels, between grounds that go on unchanged for a few pixels on both sides, so
// that a table's rules between the same ground are no panel's edge.
constexpr int leastEdgeStep = 4;
constexpr int edgeReach = 2;
constexpr int groundReach = 3;
// An edge crosses an area where it stands on this share of its rows, in one column of pixels.
constexpr double leastEdgeRows = 0.9;

// Lines the engine is this unsure of (a line number alone read as "1.") are doubtful.
constexpr double doubtfulReading = 0.4;

// Text read again in place of what a first reading left out is kept only where the engine is at least as sure
// of it as of the lines it replaces, or as of plain text where it replaces none: garbage read from a picture or
// from letters cut by a rule accounts for letters too. Letters left out read on their own need only not be
// doubtful.
constexpr double confidentReading = 0.9;

// Tells the edges of panels in the grey picture, for areas in engine pixels.
SplitLines::PanelEdge panelEdge(const QImage& page, const TesseractEngine::Placement& placement)
{
    return [page, placement](const QRect& area) {
        const QRect inside = placement.inPicture(area).toAlignedRect() & page.rect();
        const int reach = edgeReach + groundReach;
        for (int x = inside.left() + reach; x <= inside.right() - reach; ++x) {
            int lighter = 0, darker = 0;
            for (int y = inside.top(); y <= inside.bottom(); ++y) {
                const uchar* row = page.constScanLine(y);
                const int before = row[x - edgeReach], after = row[x + edgeReach];
                if (std::abs(int(row[x - reach]) - before) >= leastEdgeStep || std::abs(int(row[x + reach]) - after) >= leastEdgeStep) continue;
                const int step = after - before;
                lighter += step >= leastEdgeStep;
                darker += step <= -leastEdgeStep;
            }
            if (std::max(lighter, darker) >= leastEdgeRows * inside.height()) return true;
        }
        return false;
    };
}

// The boxes of the connected pieces of ink of the engine's page.
QList<QRect> inkPieces(const EnginePage& page)
{
    QList<QRect> pieces;
    if (!page) return pieces;
    const BoxaPointer boxes(pixConnCompBB(page.get(), 8));
    if (!boxes) return pieces;
    const l_int32 count = boxaGetCount(boxes.get());
    pieces.reserve(count);
    for (l_int32 i = 0; i < count; ++i) {
        l_int32 x = 0, y = 0, width = 0, height = 0;
        if (boxaGetBoxGeometry(boxes.get(), i, &x, &y, &width, &height) == 0) pieces.append(QRect(x, y, width, height));
    }
    return pieces;
}

// Runs the engine on its page or rectangle as set and collects the lines it read. Throws when the engine
// fails; returns what was read once `stop` is set.
QList<EngineLine> recognize(tesseract::TessBaseAPI& api, const std::atomic<bool>& stop)
{
    tesseract::ETEXT_DESC monitor;
    monitor.cancel = stopRequested;
    monitor.cancel_this = const_cast<std::atomic<bool>*>(&stop);
    if (api.Recognize(&monitor) != 0 && !stop) throw PlatformError(QStringLiteral("Text recognition failed on this image."));

    QList<EngineLine> lines;
    std::unique_ptr<tesseract::ResultIterator> at(api.GetIterator());
    if (!at || stop || at->Empty(tesseract::RIL_TEXTLINE)) return lines;
    do {
        EngineLine line;
        const std::optional<QRect> box = engineBox(*at, tesseract::RIL_TEXTLINE);
        line.text = textAt(*at, tesseract::RIL_TEXTLINE);
        line.confidence = at->Confidence(tesseract::RIL_TEXTLINE) / 100.0;
        line.vertical = at->BlockType() == tesseract::PT_VERTICAL_TEXT;
        // Words of the line until its last one; the outer step then moves on to the next line.
        do {
            const QString word = at->Empty(tesseract::RIL_WORD) ? QString() : textAt(*at, tesseract::RIL_WORD);
            if (!word.isEmpty()) line.words.append({engineBox(*at, tesseract::RIL_WORD), word, at->Confidence(tesseract::RIL_WORD) / 100.0});
        } while (!at->IsAtFinalElement(tesseract::RIL_TEXTLINE, tesseract::RIL_WORD) && at->Next(tesseract::RIL_WORD));
        if (box && !line.text.isEmpty()) {
            line.box = *box;
            lines.append(line);
        }
    } while (!stop && at->Next(tesseract::RIL_TEXTLINE));
    return lines;
}

// Lines of one row, read apart, joined left to right; sure of the whole as of its letters.
EngineLine joined(QList<EngineLine> row)
{
    std::sort(row.begin(), row.end(), [](const EngineLine& a, const EngineLine& b) { return a.box.left() < b.box.left(); });
    EngineLine line = row.takeFirst();
    double sure = line.confidence * double(line.text.size());
    qsizetype letters = line.text.size();
    for (const EngineLine& next : std::as_const(row)) {
        line.box |= next.box;
        line.text += QLatin1Char(' ') + next.text;
        line.words += next.words;
        sure += next.confidence * double(next.text.size());
        letters += next.text.size();
    }
    line.confidence = sure / double(letters);
    line.vertical = false;
    return line;
}

// The lines as one block of whole lines reads them: those on the same row joined, top to bottom.
QList<EngineLine> asOneBlock(QList<EngineLine> lines)
{
    std::stable_sort(lines.begin(), lines.end(), [](const EngineLine& a, const EngineLine& b) { return a.box.top() < b.box.top(); });
    QList<QList<EngineLine>> rows;
    for (const EngineLine& line : std::as_const(lines)) {
        const auto row = std::find_if(rows.begin(), rows.end(), [&](const QList<EngineLine>& row) {
            return SplitLines::sameRow(row.first().box, line.box);
        });
        if (row == rows.end()) {
            rows.append({line});
        } else {
            row->append(line);
        }
    }
    QList<EngineLine> block;
    for (const QList<EngineLine>& row : std::as_const(rows)) block.append(joined(row));
    return block;
}

// Where a line read apart stands in reading order: at a block of the layout, then from the top, then (the
// columns of a band, which start at the band's top) left to right.
struct Place {
    qsizetype block = 0;
    int top = 0;
    qsizetype column = 0;
    bool operator<(const Place& other) const
    {
        return std::tie(block, top, column) < std::tie(other.block, other.top, other.column);
    }
};

// Reads each region and each column of a band as one block of whole lines, then the rest of the page with
// them blanked out, and puts the lines in the reading order of the layout's blocks.
QList<EngineLine> readApart(tesseract::TessBaseAPI& api, const TesseractEngine::Placement& placement,
                            const QList<SplitLines::Block>& blocks, const QList<QRect>& regions,
                            const QList<QList<QRect>>& bands, const QList<QRect>& ink, const std::atomic<bool>& stop)
{
    // Where a line stands in reading order: the first block that holds it, or else after the line before it;
    // a region where its first block stood, a band's columns where the first block it meets stood.
    const auto first = [&](const auto& holds, qsizetype otherwise) {
        const auto block = std::find_if(blocks.begin(), blocks.end(), holds);
        return block == blocks.end() ? otherwise : block - blocks.begin();
    };
    QList<std::pair<Place, EngineLine>> placed;
    const auto readArea = [&](const QRect& area) {
        const QRect inside = area & placement.page;
        api.SetRectangle(inside.x(), inside.y(), inside.width(), inside.height());
        return recognize(api, stop);
    };
    const auto readBlock = [&](const QRect& area, const std::function<Place(const EngineLine&)>& place) {
        for (const EngineLine& line : readArea(area)) placed.append({place(line), line});
    };
    QList<QRect> apart = regions;
    api.SetPageSegMode(tesseract::PSM_SINGLE_BLOCK);
    for (const QRect& region : regions) {
        if (stop) break;
        const qsizetype at = first([&](const SplitLines::Block& block) { return region.contains(block.box.center()); }, 0);
        const QList<QRect> cells = SplitLines::cells(blocks, region, ink);
        if (cells.isEmpty()) {
            readBlock(region, [&](const EngineLine& line) { return Place{at, line.box.top(), 0}; });
            continue;
        }
        // A table of sentences a cell at a time, its cells joined row by row.
        QList<EngineLine> cellLines;
        api.SetPageSegMode(tesseract::PSM_SINGLE_LINE);
        for (const QRect& cell : cells) {
            if (stop) break;
            cellLines += readArea(cell);
        }
        api.SetPageSegMode(tesseract::PSM_SINGLE_BLOCK);
        for (const EngineLine& line : asOneBlock(cellLines)) placed.append({Place{at, line.box.top(), 0}, line});
    }
    for (const QList<QRect>& columns : bands) {
        QRect band;
        for (const QRect& column : columns) band |= column;
        const qsizetype at = first([&](const SplitLines::Block& block) { return band.intersects(block.box); }, 0);
        for (qsizetype column = 0; column < columns.size() && !stop; ++column) {
            readBlock(columns[column], [&](const EngineLine&) { return Place{at, band.top(), column + 1}; });
        }
        apart += band; // with what stands between the columns: a rule
    }
    api.SetPageSegMode(tesseract::PSM_AUTO);
    // The rest of the page, where it holds any ink.
    const bool rest = std::any_of(ink.begin(), ink.end(), [&](const QRect& piece) {
        return std::none_of(apart.begin(), apart.end(), [&](const QRect& area) { return area.contains(piece); });
    });
    if (!stop && rest) {
        TesseractEngine::setPage(api, placement, apart);
        qsizetype at = 0;
        for (const EngineLine& line : recognize(api, stop)) {
            at = first([&](const SplitLines::Block& block) { return block.box.contains(line.box.center()); }, at);
            placed.append({Place{at, line.box.top(), 0}, line});
        }
    }
    std::stable_sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // A line never comes before one it stands under: the layout may put a block that starts further left (a
    // pager's status bar) before the lines above it, and a region with it.
    const auto under = [](const QRect& line, const QRect& above) {
        return above.bottom() < line.top() && above.left() <= line.right() && line.left() <= above.right();
    };
    QList<EngineLine> lines;
    while (!placed.isEmpty()) {
        const auto next = std::find_if(placed.begin(), placed.end(), [&](const auto& candidate) {
            return std::none_of(placed.begin(), placed.end(), [&](const auto& other) { return under(candidate.second.box, other.second.box); });
        });
        lines.append(next->second);
        placed.erase(next);
    }
    return lines;
}

// The boxes of the lines read as text across.
QList<QRect> boxesOf(const QList<EngineLine>& lines)
{
    QList<QRect> boxes;
    for (const EngineLine& line : lines) {
        if (!line.vertical) boxes.append(line.box);
    }
    return boxes;
}

// How sure the engine is of the lines, on the whole: as of their letters, so that a short line read doubtfully
// (a brace, a number alone) weighs as little as it holds.
double confidence(const QList<EngineLine>& lines)
{
    double sum = 0;
    qsizetype letters = 0;
    for (const EngineLine& line : lines) {
        sum += line.confidence * double(line.text.size());
        letters += line.text.size();
    }
    return letters == 0 ? 0 : sum / double(letters);
}

// The part of `area` to read again: the letters no line holds, with room around them short of the lines
// above, below and beside them; none where it would take in a piece of a line (text left out above and below
// or on both sides of one). A sliver of a line's letters cut off by the part's edge reads as garbage.
std::optional<QRect> lostPart(const QList<QRect>& lines, const QList<QRect>& letters, const QRect& area)
{
    QRect lost;
    QList<int> heights;
    for (const QRect& piece : letters) {
        const bool read = std::any_of(lines.begin(), lines.end(), [&](const QRect& line) { return line.contains(piece.center()); });
        if (!read && area.contains(piece)) lost |= piece;
    }
    for (const QRect& line : lines) {
        if (area.contains(line.center())) heights.append(line.height());
    }
    if (lost.isNull()) return std::nullopt;
    std::sort(heights.begin(), heights.end());
    const int room = std::max(2, heights.isEmpty() ? 0 : heights[heights.size() / 2] / 2);
    QRect part = lost.adjusted(-room, -room, room, room) & area;
    for (const QRect& line : lines) {
        if (line.right() < part.left() || line.left() > part.right()) continue;
        if (line.bottom() < lost.top()) part.setTop(std::max(part.top(), line.bottom() + 1));
        if (line.top() > lost.bottom()) part.setBottom(std::min(part.bottom(), line.top() - 1));
    }
    for (const QRect& line : lines) {
        if (line.bottom() < part.top() || line.top() > part.bottom()) continue;
        if (line.right() < lost.left()) part.setLeft(std::max(part.left(), line.right() + 1));
        if (line.left() > lost.right()) part.setRight(std::min(part.right(), line.left() - 1));
    }
    if (std::any_of(lines.begin(), lines.end(), [&](const QRect& line) { return line.intersects(part); })) return std::nullopt;
    return part;
}

// Reads again the areas around text that the reading left out, and keeps an area's new lines where they hold
// more of its letters (the layout lost a table's column, or took a column of line numbers for a picture) and
// the engine is at least as sure of them: the lines they replace go, and they stand where the first of those
// stood. Only the text left out is read again where it stands clear of the lines beside it, which are then
// joined to it row by row as one block reads them; otherwise the whole area as one block of whole lines.
QList<EngineLine> withLostText(tesseract::TessBaseAPI& api, QList<EngineLine> lines, const QList<QRect>& ink,
                               const SplitLines::PanelEdge& edge, const TesseractEngine::Placement& placement,
                               const QList<QRect>& blanked, const std::atomic<bool>& stop)
{
    const QList<QRect> letters = SplitLines::letters(boxesOf(lines), ink);
    const QList<QRect> areas = SplitLines::lostText(boxesOf(lines), letters, edge);
    if (areas.isEmpty()) return lines;
    api.SetPageSegMode(tesseract::PSM_SINGLE_BLOCK);
    // The engine's page has the regions read apart blanked; an area that reaches into one is read on the
    // whole page, or its lines there would be lost again.
    bool whole = blanked.isEmpty();
    for (const QRect& area : areas) {
        const QRect inside = area & placement.page;
        if (!whole && std::any_of(blanked.begin(), blanked.end(), [&](const QRect& region) { return region.intersects(inside); })) {
            TesseractEngine::setPage(api, placement);
            whole = true;
        }
        QList<EngineLine> kept, replaced;
        qsizetype at = -1;
        for (const EngineLine& line : std::as_const(lines)) {
            if (!inside.contains(line.box.center())) {
                kept.append(line);
                continue;
            }
            if (at < 0) at = kept.size();
            replaced.append(line);
        }
        const std::optional<QRect> part = lostPart(boxesOf(lines), letters, inside);
        const QRect read = part.value_or(inside);
        api.SetRectangle(read.x(), read.y(), read.width(), read.height());
        QList<EngineLine> again = recognize(api, stop);
        if (stop) break;
        // The rest of a word the layout dropped may read less surely than the line it ends.
        const bool partSure = part && !again.isEmpty() && confidence(again) >= doubtfulReading;
        if (part) {
            // Lines taken for vertical text are the garbage of what is read again.
            for (const EngineLine& line : std::as_const(replaced)) {
                if (!line.vertical) again.append(line);
            }
            again = asOneBlock(again);
        }
        // Icons or a picture read as letters are read with little confidence, and so are letters cut by a rule;
        // lines joined with what was left out are as sure as their letters. Where lines are replaced, the letters
        // each reading holds are weighed by how sure the engine is of them: a gutter read with its code may come
        // out a hair less sure than the code alone, and the letters it adds are worth more than that hair.
        const qsizetype readAgain = SplitLines::read(boxesOf(again), letters, inside);
        const qsizetype readBefore = SplitLines::read(boxesOf(lines), letters, inside);
        const bool sure = partSure || (replaced.isEmpty() ? confidence(again) >= confidentReading
                                                          : confidence(again) * double(readAgain) >= confidence(replaced) * double(readBefore));
        if (!sure || readAgain <= readBefore) continue;
        if (at < 0) {
            at = std::find_if(kept.begin(), kept.end(), [&](const EngineLine& line) { return line.box.top() > inside.top(); }) - kept.begin();
        }
        for (const EngineLine& line : std::as_const(again)) kept.insert(at++, line);
        lines = kept;
    }
    api.SetPageSegMode(tesseract::PSM_AUTO);
    return lines;
}

// Doubtful lines are read again on their own, this many at the most: a picture read as letters makes lines the
// engine is unsure of however they are read.
constexpr int mostReadAgain = 8;

// Reads each doubtful line again on its own, on the whole page, and keeps the new reading where the engine is
// surer of it and no longer in doubt: a tree's branches joined from row to row make a line as high as three, and
// read again with room around it they give other garbage ("EE shanges" for "changes.md") no less doubtful.
QList<EngineLine> withDoubtfulLinesReadAgain(tesseract::TessBaseAPI& api, QList<EngineLine> lines,
                                             const TesseractEngine::Placement& placement, const std::atomic<bool>& stop)
{
    bool wholePage = false;
    int readAgain = 0;
    for (EngineLine& line : lines) {
        if (line.confidence >= doubtfulReading || line.vertical) continue;
        if (++readAgain > mostReadAgain) break;
        if (!wholePage) {
            TesseractEngine::setPage(api, placement);
            api.SetPageSegMode(tesseract::PSM_SINGLE_LINE);
            wholePage = true;
        }
        const int room = line.box.height() / 2;
        const QRect read = line.box.adjusted(-room, -room / 2, room, room / 2) & placement.page;
        api.SetRectangle(read.x(), read.y(), read.width(), read.height());
        const QList<EngineLine> again = recognize(api, stop);
        if (stop) break;
        if (again.size() == 1 && again.first().confidence > std::max(line.confidence, doubtfulReading)) line = again.first();
    }
    if (wholePage) api.SetPageSegMode(tesseract::PSM_AUTO);
    return lines;
}

// Words the engine is less sure of than this are read again at other scales.
constexpr double doubtfulWord = 0.8;
// At most this many: a picture read as letters makes words the engine is unsure of at any scale, and each costs
// a reading of its own. Short words (a line number, a brace) are counted apart: they cost little to read, and a
// gutter of them would otherwise take every reading from the code beside it.
constexpr int mostWordsReadAgain = 6;

// A word of this many letters at most may be read again as another word altogether, where the new reading
// stands on the same ink: one glyph read as two ("Ss" for "5") shares no letter with what it is.
constexpr qsizetype shortWord = 2;

// Whether a word is worth reading alone: a longer one of marks only (a tree's branches) gives the engine too little
// to go by on its own, while a short one is most often a small brace read as another mark (")" or "+}" for "}");
// and a confidence of nought tells nothing (the engine gives it to words it split out of a longer reading, right
// or wrong).
bool readableAlone(const EngineWord& word)
{
    return word.box && word.confidence > 0 &&
           (word.text.size() <= shortWord || std::any_of(word.text.begin(), word.text.end(), [](const QChar c) { return c.isLetterOrNumber(); }));
}

// How many letters must be put in, taken out or changed to make one text the other.
qsizetype lettersApart(const QString& a, const QString& b)
{
    QList<qsizetype> row(b.size() + 1);
    std::iota(row.begin(), row.end(), 0);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        qsizetype diagonal = row[0];
        row[0] = i;
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const qsizetype above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// Whether a reading puts a mark where the other has a letter or digit of a word as long: at a small picture's own
// size a glyph with detail inside (a dotted zero) reads as a mark ("@") the engine is sure of.
bool letterTurnedMark(const QString& before, const QString& after)
{
    if (before.size() != after.size()) return false;
    for (qsizetype n = 0; n < before.size(); ++n) {
        if (before[n].isLetterOrNumber() && !after[n].isLetterOrNumber()) return true;
    }
    return false;
}

// Reads each doubtful word again alone at other scales (undoubled and tripled where the picture was doubled), and
// takes the new reading where the engine is sure of it and surer than before: smoothing a small picture's pixels up
// thickens some glyphs into others ("11" into "1l", a brace into "f{"), while other words read surely only once
// doubled, and a small brace only once tripled.
QList<EngineLine> withDoubtfulWordsReadAtOtherScales(tesseract::TessBaseAPI& api, QList<EngineLine> lines, const QImage& page,
                                                    const TesseractEngine::Placement& placement, const std::atomic<bool>& stop)
{
    // The least sure first, as many as are read.
    QList<std::pair<qsizetype, qsizetype>> doubtful; // line, word
    for (qsizetype n = 0; n < lines.size(); ++n) {
        for (qsizetype w = 0; w < lines[n].words.size(); ++w) {
            const EngineWord& word = lines[n].words[w];
            if (!lines[n].vertical && word.confidence < doubtfulWord && readableAlone(word)) doubtful.append({n, w});
        }
    }
    if (doubtful.isEmpty()) return lines;
    const auto sureness = [&](const std::pair<qsizetype, qsizetype>& at) { return lines[at.first].words[at.second].confidence; };
    std::stable_sort(doubtful.begin(), doubtful.end(), [&](const auto& a, const auto& b) { return sureness(a) < sureness(b); });
    QList<std::pair<qsizetype, qsizetype>> toRead;
    int shortWords = 0, longWords = 0;
    for (const auto& at : std::as_const(doubtful)) {
        int& counted = lines[at.first].words[at.second].text.size() <= shortWord ? shortWords : longWords;
        if (++counted <= mostWordsReadAgain) toRead.append(at);
    }

    // Smoothed up twice, a small glyph's thin strokes blur into another's; three times keeps them apart. The
    // scales are tried in turn on the words still doubtful.
    const QList<int> scales = placement.scale == 1 ? QList<int>{2} : QList<int>{1, 3};
    QList<qsizetype> changed;
    for (const int scale : scales) {
        for (const auto& [n, w] : std::as_const(toRead)) {
            if (stop) break;
            const EngineLine& line = lines[n];
            EngineWord& word = lines[n].words[w];
            if (word.confidence >= doubtfulWord) continue;
            // The line's height, with room beside the word up to halfway to its neighbours: a sliver of one reads
            // as a letter.
            const int room = line.box.height() / 4;
            int left = word.box->left() - room, right = word.box->right() + room;
            if (w > 0 && line.words[w - 1].box) left = std::max(left, (line.words[w - 1].box->right() + word.box->left()) / 2 + 1);
            if (w + 1 < line.words.size() && line.words[w + 1].box) right = std::min(right, (word.box->right() + line.words[w + 1].box->left()) / 2 - 1);
            const QRectF area = placement.inPicture(QRect(QPoint(left, std::min(line.box.top(), word.box->top()) - room),
                                                          QPoint(right, std::max(line.box.bottom(), word.box->bottom()) + room)));
            // Only the word's piece of the picture is scaled: the whole page tripled costs more than its readings.
            const QRect piece = area.toAlignedRect() & page.rect();
            if (piece.isEmpty()) continue;
            const TesseractEngine::Placement other = TesseractEngine::setPage(api, page.copy(piece), {}, scale);
            api.SetPageSegMode(tesseract::PSM_SINGLE_WORD);
            const QRect read = other.inEngine(area.translated(-piece.topLeft())) & other.page;
            api.SetRectangle(read.x(), read.y(), read.width(), read.height());
            const QList<EngineLine> again = recognize(api, stop);
            if (again.size() != 1 || again.first().words.size() != 1) continue;
            const EngineWord& alone = again.first().words.first();
            // Only a reading the engine is sure of, and of the same word: one that keeps less than half of a
            // longer word's letters, or a short word's that stands beside its ink, is of another piece of the
            // picture, and one with a mark for a letter lost the letter's detail.
            const bool sameInk = alone.box && word.text.size() <= shortWord && alone.text.size() <= shortWord &&
                                 word.box->contains(placement.inEngine(other.inPicture(*alone.box).translated(piece.topLeft())).center().x(),
                                                    word.box->center().y());
            if (alone.text != again.first().text || alone.confidence < doubtfulWord || alone.confidence <= word.confidence ||
                (2 * lettersApart(alone.text, word.text) > word.text.size() && !sameInk) || letterTurnedMark(word.text, alone.text)) {
                continue;
            }
            word.text = alone.text;
            word.confidence = alone.confidence;
            changed.append(n);
        }
    }
    api.SetPageSegMode(tesseract::PSM_AUTO);
    for (const qsizetype n : std::as_const(changed)) {
        QStringList texts;
        for (const EngineWord& word : std::as_const(lines[n].words)) texts.append(word.text);
        lines[n].text = texts.join(QLatin1Char(' '));
    }
    return lines;
}

// The lines with the line numbers of a gutter that read as garbage mended from the numbers around them.
QList<EngineLine> withGutterNumbersMended(QList<EngineLine> lines)
{
    QList<std::optional<GutterNumbers::Word>> firsts;
    for (const EngineLine& line : std::as_const(lines)) {
        const bool word = !line.vertical && !line.words.isEmpty() && line.words.first().box;
        firsts.append(word ? std::optional(GutterNumbers::Word{line.words.first().text, *line.words.first().box, line.words.first().confidence})
                           : std::nullopt);
    }
    GutterNumbers::mend(firsts);
    for (qsizetype n = 0; n < lines.size(); ++n) {
        if (!firsts[n]) continue;
        EngineWord& word = lines[n].words.first();
        if (firsts[n]->text == word.text || !lines[n].text.startsWith(word.text)) continue;
        lines[n].text = firsts[n]->text + lines[n].text.mid(word.text.size());
        word.text = firsts[n]->text;
    }
    return lines;
}

// Leaves out of each line the words at its start that were read from an icon beside its label. A line read from
// icons alone is left out.
QList<EngineLine> withoutIcons(QList<EngineLine> lines, const QList<QRect>& icons, const TesseractEngine::Placement& placement)
{
    QList<QRect> inEngine;
    for (const QRect& icon : icons) inEngine.append(placement.inEngine(QRectF(icon)));
    // A word the engine ran on from an icon into the label's first letters keeps them: most of it lies beyond.
    const auto fromIcon = [&](const EngineWord& word) {
        return word.box && std::any_of(inEngine.begin(), inEngine.end(), [&](const QRect& icon) {
                   return 3 * (icon & *word.box).width() >= 2 * word.box->width();
               });
    };
    for (EngineLine& line : lines) {
        qsizetype first = 0;
        while (first < line.words.size() && fromIcon(line.words[first])) ++first;
        if (first == 0) continue;
        line.words.remove(0, first);
        QStringList texts;
        for (const EngineWord& word : std::as_const(line.words)) texts.append(word.text);
        line.text = texts.join(QLatin1Char(' '));
        if (!line.words.isEmpty() && line.words.first().box) line.box.setLeft(line.words.first().box->left());
    }
    lines.removeIf([](const EngineLine& line) { return line.words.isEmpty(); });
    return lines;
}

} // namespace

QList<TextObservation> TextObservationReader::read(QImage picture, const std::atomic<bool>& stop)
{
    if (picture.isNull()) return {};
    const QSizeF size(picture.size());
    QImage page = PageGround::textGrey(picture);
    picture = QImage();
    const QImage unturned = page;
    ReverseVideo::toDarkOnLight(page);
    const QRect window = DesktopFrame::inside(page);
    // The window's dark grounds are turned as they are where it is taken alone: beside the desktop a dark panel
    // at its edge can pass for part of the desktop and be left dark.
    if (window != page.rect()) {
        page = unturned.copy(window);
        ReverseVideo::toDarkOnLight(page);
    }
    PageGround::liftGreyGrounds(page);
    TerminalCursor::erase(page);
    ControlMarks::erase(page);
    StrikeThrough::remove(page);
    tesseract::TessBaseAPI& api = TesseractEngine::forThisThread();
    const OpenMpSectionsInPlace sectionsInPlace;
    const TesseractEngine::Placement placement = TesseractEngine::setPage(api, page);

    QList<EngineLine> lines;
    try {
        api.SetPageSegMode(tesseract::PSM_AUTO);
        // The layout takes the rules it finds out of the engine's page; they are what it took.
        const EnginePage withRules = copied(thresholded(api));
        const QList<SplitLines::Block> blocks = layoutBlocks(api);
        const EnginePage engine = thresholded(api);
        const QList<QRect> ink = inkPieces(engine);
        const QList<QRect> rules = withRules && engine ? inkPieces(EnginePage(pixSubtract(nullptr, withRules.get(), engine.get()), destroy))
                                                       : QList<QRect>();
        const SplitLines::PanelEdge edge = panelEdge(page, placement);
        const QList<QList<QRect>> bands = SplitLines::columns(blocks, ink, rules);
        // A region that reaches into a column is read with it.
        QList<QRect> regions = SplitLines::regions(blocks, blankRun(engine), edge, ink);
        regions.removeIf([&](const QRect& region) {
            return std::any_of(bands.begin(), bands.end(), [&](const QList<QRect>& columns) {
                return std::any_of(columns.begin(), columns.end(), [&](const QRect& column) { return column.intersects(region); });
            });
        });
        QList<QRect> apart = regions;
        for (const QList<QRect>& columns : bands) {
            apart += std::accumulate(columns.begin(), columns.end(), QRect(), [](const QRect& band, const QRect& column) { return band | column; });
        }
        // Reads the layout found above, or the regions apart from the rest.
        lines = apart.isEmpty() ? recognize(api, stop) : readApart(api, placement, blocks, regions, bands, ink, stop);
        if (!stop) lines = withLostText(api, lines, ink, edge, placement, apart, stop);
        if (!stop) lines = withDoubtfulLinesReadAgain(api, lines, placement, stop);
        if (!stop) lines = withDoubtfulWordsReadAtOtherScales(api, lines, page, placement, stop);
        if (!stop) lines = withoutIcons(lines, LabelIcons::find(page), placement);
        lines = withGutterNumbersMended(lines);
    } catch (...) {
        api.Clear();
        throw;
    }
    api.Clear();

    // Boxes normalized to the picture with the origin at the bottom-left.
    const auto normalized = [&](const QRect& box) {
        const QRectF rect = placement.inPicture(box).translated(window.topLeft());
        return QRectF(rect.left() / size.width(), 1 - rect.bottom() / size.height(), rect.width() / size.width(),
                      rect.height() / size.height());
    };
    QList<TextObservation> observations;
    for (const EngineLine& line : lines) {
        TextObservation observation{normalized(line.box), line.text, line.confidence, {}};
        for (const EngineWord& word : line.words) {
            observation.words.append(word.box ? std::optional<QRectF>(normalized(*word.box)) : std::nullopt);
        }
        observations.append(observation);
    }
    return observations;
}

} // namespace vesk
