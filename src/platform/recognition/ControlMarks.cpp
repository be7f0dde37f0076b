#include "platform/recognition/ControlMarks.h"

#include "platform/recognition/LeptonicaDestroy.h"
#include "platform/recognition/PageGround.h"

#include <QList>
#include <QRect>

#include <algorithm>
#include <cmath>
#include <vector>

namespace vesk {

namespace {

// Darker than the page's ground by this much is drawn: the grey of a field's frame or of a light theme's check
// box, not the face of a button.
constexpr int leastStep = 40;
// A frame's outline is at most this thick, a shade line inside it included, and may leave this much out at
// each corner (a rounded one).
constexpr int mostFrame = 3;
constexpr int cornerRoom = 1;
// A drop-down or spin button drawn apart from its field's frame is at least this share of the field's height.
constexpr double leastButtonShare = 0.7;
// A mark is at least and at most this wide and tall, and as wide as it is tall within this ratio.
constexpr int leastMark = 7;
constexpr int mostMark = 32;
constexpr double mostMarkSkew = 1.25;
// A filled mark (a box, a disc) covers at least this share of its box; a ring less.
constexpr double leastFilled = 0.7;
// A mark's label starts at least and at most this many mark widths after it, further than a letter stands from
// the next, and nothing stands before it on its row within this many: more than a word gap.
constexpr double leastLabelGap = 0.25;
constexpr double mostLabelGap = 1.5;
constexpr double leastLeadGap = 1;
// An empty ring is drawn at least this much lighter than its label's letters, or holds a ground at least this
// much lighter than the one around it.
constexpr int lighterRing = 40;
constexpr int lighterWell = 16;
// A well without an outline, whose shape alone tells it from a letter's hole, stands this much lighter than the
// ground around it: a dark theme's well a few shades above its window, turned.
constexpr int lighterOpenWell = 8;
// An arrow (a drop-down's, a number field's, a tree's branch) is at least this many rows from its base to its tip,
// and its base at least this wide: a dot or a comma is smaller.
constexpr int leastArrowLength = 3;
constexpr int leastArrowBase = 5;
// An icon before a button's label is at least this much taller than the label's letters and as wide as it is tall
// within these shares...
constexpr double leastIconOverLetters = 1.35;
constexpr double leastIconWidth = 0.6;
constexpr double mostIconWidth = 1.25;
// ...and its label starts at least this share of its height after it (two pixels at least), further than a letter
// stands from the next (the "Q" of "Queue" in a field is as tall), and at most this share of its width.
constexpr double leastIconGap = 0.15;
constexpr double mostIconGap = 0.75;
// A ring's pixels stand this far outside the circle of its box at most.
constexpr double ringSlack = 0.75;
// A face of another shade than the ground is lighter than any letter's ink and darker than the ground by at
// least this much.
constexpr int leastFaceGrey = 128;
constexpr int leastFaceStep = 20;
// A face is flat along its rows (a gradient runs down it): at most this share of its pixels differ by more than
// `faceGrain` levels from the next one on their row. A grained wallpaper's pixels do.
constexpr double mostGrainedShare = 0.1;
constexpr int faceGrain = 2;

struct Piece {
    QRect box;
    PixPointer pixels;
    qint64 count = 0;

    bool at(int x, int y) const
    {
        return box.contains(x, y) && GET_DATA_BIT(pixGetData(pixels.get()) + (y - box.top()) * pixGetWpl(pixels.get()), x - box.left());
    }
    bool filled() const { return double(count) >= leastFilled * double(box.width()) * double(box.height()); }
};

// What is drawn darker than the ground, and its connected pieces.
struct Drawn {
    PixPointer mask;
    std::vector<Piece> pieces;

    bool at(int x, int y) const
    {
        return x >= 0 && y >= 0 && x < int(pixGetWidth(mask.get())) && y < int(pixGetHeight(mask.get())) &&
               GET_DATA_BIT(pixGetData(mask.get()) + y * pixGetWpl(mask.get()), x);
    }
};

Drawn drawnOn(const QImage& page)
{
    Drawn drawn{PageGround::shade(page, PageGround::grey(page) - leastStep + 1, true), {}};
    if (!drawn.mask) return drawn;
    Pixa* found = nullptr;
    const BoxaPointer boxes(pixConnComp(drawn.mask.get(), &found, 8));
    const PixaPointer owned(found);
    if (!boxes || !found) return drawn;
    for (l_int32 i = 0; i < boxaGetCount(boxes.get()); ++i) {
        l_int32 x = 0, y = 0, width = 0, height = 0, count = 0;
        if (boxaGetBoxGeometry(boxes.get(), i, &x, &y, &width, &height) != 0) continue;
        PixPointer pixels(pixaGetPix(found, i, L_CLONE));
        if (!pixels || pixCountPixels(pixels.get(), &count, nullptr) != 0) continue;
        drawn.pieces.push_back({QRect(x, y, width, height), std::move(pixels), count});
    }
    return drawn;
}

// The sides of a box a piece runs along.
enum Side { top = 1, left = 2, bottom = 4, right = 8 };
// A frame is drawn all around, or sunken or raised: two sides dark, the other two lighter than `leastStep` or
// as light as the ground.
constexpr int allSides = top | left | bottom | right;
constexpr int sunken = top | left;
constexpr int raised = bottom | right;

// The sides of its box the piece runs along from end to end, but for a corner's pixel (a rounded one).
int sidesAlong(const Piece& piece)
{
    const QRect& box = piece.box;
    const auto along = [&](int side) {
        const bool across = side == top || side == bottom;
        const int fixed = side == top ? box.top() : side == bottom ? box.bottom() : side == left ? box.left() : box.right();
        const int first = (across ? box.left() : box.top()) + cornerRoom, last = (across ? box.right() : box.bottom()) - cornerRoom;
        for (int n = first; n <= last; ++n) {
            if (!(across ? piece.at(n, fixed) : piece.at(fixed, n))) return false;
        }
        return true;
    };
    int sides = 0;
    for (const int side : {top, left, bottom, right}) sides |= along(side) ? side : 0;
    return sides;
}

// What a frame draws: its sides (0 where the piece is none), and whether it holds a drop-down or spin button at
// its right end.
struct FrameShape {
    int sides = 0;
    bool button = false;
};

// The square at the right end of a frame where a drop-down list or a number field has its button.
QRect buttonEnd(const QRect& box)
{
    return QRect(QPoint(box.right() - box.height() + 1, box.top()), box.bottomRight());
}

// The frame the piece draws, with nothing of its own further than `mostFrame` inside its sides but a button at
// its right end.
FrameShape frameShape(const Piece& piece)
{
    const int along = sidesAlong(piece);
    FrameShape shape;
    shape.sides = along == allSides ? allSides : (along & sunken) == sunken ? sunken : (along & raised) == raised ? raised : 0;
    if (shape.sides == 0) return shape;
    const QRect& box = piece.box;
    const int sides = shape.sides;
    const QRect within = box.adjusted(sides & left ? mostFrame : 0, sides & top ? mostFrame : 0, sides & right ? -mostFrame : 0,
                                      sides & bottom ? -mostFrame : 0);
    if (within.isEmpty()) return {};
    const QRect button = buttonEnd(box);
    for (int y = within.top(); y <= within.bottom(); ++y) {
        for (int x = within.left(); x <= within.right(); ++x) {
            if (!piece.at(x, y)) continue;
            if (!button.contains(x, y) || box.width() < 2 * box.height()) return {};
            shape.button = true;
        }
    }
    return shape;
}

// Whether the piece is solid across its middle row and column, as a filled disc or box is and no letter.
bool solid(const Piece& piece)
{
    const QRect& box = piece.box;
    const QPoint middle = box.center();
    for (int x = box.left() + cornerRoom; x <= box.right() - cornerRoom; ++x) {
        if (!piece.at(x, middle.y())) return false;
    }
    for (int y = box.top() + cornerRoom; y <= box.bottom() - cornerRoom; ++y) {
        if (!piece.at(middle.x(), y)) return false;
    }
    return piece.filled();
}

bool markSized(const QRect& box)
{
    const int shorter = std::min(box.width(), box.height()), longer = std::max(box.width(), box.height());
    return shorter >= leastMark && longer <= mostMark && longer <= mostMarkSkew * shorter;
}

// The first letter of the label right after a mark in `box`, if one follows and nothing stands before the mark
// on its row.
const Piece* labelAfter(const std::vector<Piece>& pieces, const QRect& box)
{
    const int middle = box.center().y();
    const Piece* label = nullptr;
    for (const Piece& other : pieces) {
        if (box.contains(other.box) || other.box.contains(box)) continue;
        const bool onRow = other.box.top() <= box.bottom() && other.box.bottom() >= box.top();
        if (onRow && other.box.right() < box.left() && other.box.right() >= box.left() - leastLeadGap * box.width()) return nullptr;
        const int gap = other.box.left() - box.right() - 1;
        const bool after = gap >= leastLabelGap * box.width() && gap <= mostLabelGap * box.width();
        if (after && other.box.top() <= middle && other.box.bottom() >= middle && (!label || other.box.left() < label->box.left())) {
            label = &other;
        }
    }
    return label;
}

enum class Mark { none, sure, ring };

// Whether the piece lies on a circle about (`x`, `y`) of this radius, empty inside its stroke and in its middle
// (a letter "x" is round enough), with ink where the stroke stands in these of the eight directions from east
// around (bit 0 east, 1 south-east, ...) and none in those.
bool onCircle(const Piece& piece, double x, double y, double radius, int inked, int blank)
{
    const QRect& box = piece.box;
    for (int row = box.top(); row <= box.bottom(); ++row) {
        for (int column = box.left(); column <= box.right(); ++column) {
            if (!piece.at(column, row)) continue;
            const double distance = std::hypot(column - x, row - y);
            if (distance > radius + ringSlack || distance < radius - mostFrame - 1) return false;
        }
    }
    for (int row = int(y) - 1; row <= int(std::ceil(y)) + 1; ++row) {
        for (int column = int(x) - 1; column <= int(std::ceil(x)) + 1; ++column) {
            if (piece.at(column, row)) return false;
        }
    }
    for (int step = 0; step < 8; ++step) {
        if (!(inked & (1 << step)) && !(blank & (1 << step))) continue;
        const double angle = step * M_PI / 4;
        bool met = false;
        for (double at = radius - 0.5; at >= radius - 2.5 && !met; at -= 1) {
            const int column = int(std::lround(x + at * std::cos(angle))), row = int(std::lround(y + at * std::sin(angle)));
            for (int dy = -1; dy <= 1 && !met; ++dy) {
                for (int dx = -1; dx <= 1 && !met; ++dx) met = piece.at(column + dx, row + dy);
            }
        }
        if (met != bool(inked & (1 << step))) return false;
    }
    return true;
}

// Whether the piece is a solid wedge pointing down, up, left or right: a drop-down's or a number field's arrow,
// or a tree's branch. Each row across it (each column for one pointing sideways) is one run about its middle,
// narrowing steadily from its base to a tip a third as wide at most. No letter is: a "v" or an "A" is open
// inside, a "T" narrows at once.
bool arrowHead(const Piece& piece)
{
    const QRect& box = piece.box;
    for (const bool across : {true, false}) {
        const int lines = across ? box.height() : box.width(), base = across ? box.width() : box.height();
        if (lines < leastArrowLength || base < leastArrowBase || base > 2 * lines + 2 || base < lines) continue;
        QList<int> widths;
        for (int n = 0; n < lines; ++n) {
            int first = -1, last = -1, runs = 0;
            for (int m = 0; m < base; ++m) {
                const bool inked = across ? piece.at(box.left() + m, box.top() + n) : piece.at(box.left() + n, box.top() + m);
                if (inked && (last < m - 1 || first < 0)) ++runs;
                if (inked) {
                    if (first < 0) first = m;
                    last = m;
                }
            }
            if (runs != 1 || std::abs(first + last - (base - 1)) > 2) break;
            widths.append(last - first + 1);
        }
        if (widths.size() != lines) continue;
        if (widths.first() < widths.last()) std::reverse(widths.begin(), widths.end());
        // The widest step a wedge this flat takes from one row to the next.
        const int step = std::max(2, (2 * base + lines - 1) / lines);
        bool narrowing = widths.first() == base && 3 * widths.last() <= base;
        for (qsizetype n = 1; narrowing && n < widths.size(); ++n) narrowing = widths[n] <= widths[n - 1] && widths[n - 1] - widths[n] <= step;
        if (narrowing) return true;
    }
    return false;
}

// Whether the piece is a round ring that goes all around: no "C", "V" or "Q".
bool ring(const Piece& piece)
{
    const QRect& box = piece.box;
    if (std::abs(box.width() - box.height()) > 1) return false;
    return onCircle(piece, box.left() + (box.width() - 1) / 2.0, box.top() + (box.height() - 1) / 2.0,
                    std::max(box.width(), box.height()) / 2.0, 0xff, 0);
}

// Whether the piece is the dark half of a sunken ring, the other half drawn as light as the ground: from south-west
// around to north-east, nothing east, south-east or south (a "C" goes on below). Its circle's middle is where its
// top and its left side are.
bool sunkenRing(const Piece& piece)
{
    const QRect& box = piece.box;
    const auto middleOf = [&](bool across) {
        double sum = 0;
        int count = 0;
        for (int n = 0; n < (across ? box.width() : box.height()); ++n) {
            if (across ? piece.at(box.left() + n, box.top()) : piece.at(box.left(), box.top() + n)) {
                sum += n;
                ++count;
            }
        }
        return count > 0 ? sum / count : 0.0;
    };
    const double x = box.left() + middleOf(true), y = box.top() + middleOf(false);
    const double across = x - box.left() + 0.5, down = y - box.top() + 0.5;
    if (std::abs(across - down) > 1) return false;
    constexpr int east = 1, southEast = 2, south = 4, west = 16, northWest = 32, north = 64;
    return onCircle(piece, x, y, (across + down) / 2, west | northWest | north, east | southEast | south);
}

// Whether the piece is a check box or a radio button's mark before a label: surely, or an empty ring that is one
// where the ring is drawn lighter than the label's letters, holds a ground of its own or lines up with a sure mark.
// The label is looked for last, among all the pieces, once the shape is a mark's.
Mark mark(const QImage& page, const Drawn& drawn, const Piece& piece)
{
    if (!markSized(piece.box)) return Mark::none;
    const auto before = [&](Mark kind) { return labelAfter(drawn.pieces, piece.box) ? kind : Mark::none; };
    // A check box, empty, crossed or filled; a filled disc.
    if (sidesAlong(piece) == allSides || frameShape(piece).sides != 0 || solid(piece)) return before(Mark::sure);
    // A ring around a dot: a filled piece in its middle.
    const QPoint middle = piece.box.center();
    // Something else drawn in its middle.
    const auto besides = [&](int dx, int dy) {
        return drawn.at(middle.x() + dx, middle.y() + dy) && !piece.at(middle.x() + dx, middle.y() + dy);
    };
    if (besides(0, 0) || besides(-1, -1) || besides(1, -1) || besides(-1, 1) || besides(1, 1)) {
        const bool dot = std::any_of(drawn.pieces.begin(), drawn.pieces.end(), [&](const Piece& other) {
            return &other != &piece && piece.box.contains(other.box) && solid(other) &&
                   (other.box.center() - middle).manhattanLength() <= 2;
        });
        if (dot) return before(Mark::sure);
    }
    // An empty ring: a letter "o" is drawn as dark as the label beside it, on the same ground.
    if (!ring(piece) && !sunkenRing(piece)) return Mark::none;
    const Piece* label = labelAfter(drawn.pieces, piece.box);
    if (!label) return Mark::none;
    const bool lighter = PageGround::darkest(page, piece.box) >= PageGround::darkest(page, label->box) + lighterRing ||
                         int(page.constScanLine(middle.y())[middle.x()]) >= PageGround::around(page, piece.box) + lighterWell;
    return lighter ? Mark::sure : Mark::ring;
}

// Whether a ring stands in the row or the column of a sure mark of its size, as the radio buttons of a group do,
// drawn alike to the pixel.
bool inGroup(const QRect& ring, const QList<QRect>& sure)
{
    return std::any_of(sure.begin(), sure.end(), [&](const QRect& mark) {
        return mark.size() == ring.size() && (std::abs(mark.left() - ring.left()) <= 1 || std::abs(mark.top() - ring.top()) <= 1);
    });
}

// Whether the piece of the page at `at` changes from pixel to pixel along its rows, as grain does.
bool grained(const QImage& page, Pix* piece, const QPoint& at)
{
    const l_uint32* data = pixGetData(piece);
    const int words = pixGetWpl(piece);
    const int width = int(pixGetWidth(piece)), height = int(pixGetHeight(piece));
    qint64 pixels = 0, changes = 0;
    for (int y = 0; y < height; ++y) {
        const uchar* row = page.constScanLine(at.y() + y) + at.x();
        for (int x = 0; x + 1 < width; ++x) {
            if (!GET_DATA_BIT(data + y * words, x) || !GET_DATA_BIT(data + y * words, x + 1)) continue;
            ++pixels;
            changes += std::abs(int(row[x]) - int(row[x + 1])) > faceGrain;
        }
    }
    return double(changes) > mostGrainedShare * double(pixels);
}

// Brings each face of a mid grey, darker than the page's ground and the ground around it and lighter than ink, to
// the lighter of those grounds, its letters as dark against it as they were: a button, a drop-down list, a
// list's header bar or a pane of tabs of a dark theme read as a light one. The engine's page takes such a face for ink, a black box in which its words are lost; brought only to a ground
// between panels, a header bar no longer stands apart from the panel beside it, whose first row is then read
// with it. A face is a ground (a band) at least twice as wide as it is tall: a panel beside the page is taller.
void facesToGround(QImage& page)
{
    // A dialog's pane of tabs may cover more of it than the window's ground along its edges.
    const int ground = std::max(PageGround::grey(page), PageGround::atEdges(page));
    PixPointer mid(pixCreate(page.width(), page.height(), 1));
    if (!mid) return;
    l_uint32* data = pixGetData(mid.get());
    const int words = pixGetWpl(mid.get());
    for (int y = 0; y < page.height(); ++y) {
        const uchar* row = page.constScanLine(y);
        for (int x = 0; x < page.width(); ++x) {
            if (row[x] >= leastFaceGrey && row[x] <= ground - leastFaceStep) SET_DATA_BIT(data + y * words, x);
        }
    }
    struct Face {
        QPoint at;
        PixPointer piece;
        int grey = 0;
        int ground = 0;
    };
    // Every face is found before any is brought to its ground, which would change the ground around the next.
    std::vector<Face> faces;
    PageGround::forEachGround(mid.get(), [&](Pix* piece, int left, int top) {
        const QRect box(left, top, int(pixGetWidth(piece)), int(pixGetHeight(piece)));
        if (box.width() < 2 * box.height() || grained(page, piece, box.topLeft())) return;
        const int around = PageGround::around(page, box);
        const int grey = PageGround::grey(page.copy(box));
        if (grey > around - leastFaceStep) return;
        faces.push_back({box.topLeft(), PixPointer(pixClone(piece)), grey, std::max(around, ground)});
    });
    for (const Face& face : faces) PageGround::liftGround(page, face.piece.get(), face.at, face.grey, face.ground, 4);
}

// Whether a line is drawn across the whole of `span` above it and below it, within `reach`: the frame of the
// button or the field it stands in.
bool betweenLines(const Drawn& drawn, const QRect& span, int reach)
{
    const auto lineAt = [&](int y) {
        for (int x = span.left(); x <= span.right(); ++x) {
            if (!drawn.at(x, y)) return false;
        }
        return true;
    };
    bool above = false, below = false;
    for (int step = 1; step <= reach && !(above && below); ++step) {
        above = above || lineAt(span.top() - step);
        below = below || lineAt(span.bottom() + step);
    }
    return above && below;
}

// The icons before the labels of buttons: a picture of one or more pieces, about as wide as it is tall and a good
// deal taller than the letters of the label that follows it closely, further than a letter from the next, in the
// button's frame. The engine reads an icon as a letter or a mark ("X", "@") and may take the label's first letter
// with it.
QList<QRect> buttonIcons(const Drawn& drawn)
{
    QList<QRect> icons;
    for (const Piece& piece : drawn.pieces) {
        if (std::min(piece.box.width(), piece.box.height()) < leastMark || std::max(piece.box.width(), piece.box.height()) > mostMark) continue;
        // Lines above and below the piece first: most pages' letters have none, and are not looked at further.
        if (!betweenLines(drawn, piece.box, 2 * mostMark)) continue;
        // The icon's pieces: those touching it, round after round.
        QRect icon = piece.box;
        for (QRect grown; grown != icon;) {
            grown = icon;
            for (const Piece& other : drawn.pieces) {
                const QRect united = icon | other.box;
                if (other.box.intersects(icon.adjusted(-1, -1, 1, 1)) && united.width() <= mostMark && united.height() <= mostMark) icon = united;
            }
        }
        if (icon.height() > mostMark || icon.width() < leastIconWidth * icon.height() || icon.width() > mostIconWidth * icon.height()) continue;
        // The label: the pieces on the icon's rows after it, from the first within reach to a gap as wide as the icon.
        QList<const Piece*> row;
        for (const Piece& other : drawn.pieces) {
            const int middle = other.box.center().y();
            if (other.box.left() > icon.right() && middle >= icon.top() && middle <= icon.bottom()) row.append(&other);
        }
        std::sort(row.begin(), row.end(), [](const Piece* a, const Piece* b) { return a->box.left() < b->box.left(); });
        const int gap = row.isEmpty() ? 0 : row.first()->box.left() - icon.right() - 1;
        if (row.isEmpty() || gap > mostIconGap * icon.width() || gap < std::max(2.0, leastIconGap * icon.height())) continue;
        QRect label = row.first()->box;
        for (const Piece* letter : std::as_const(row)) {
            if (letter->box.left() - label.right() - 1 > icon.width()) break;
            label |= letter->box;
        }
        if (leastIconOverLetters * label.height() > icon.height()) continue;
        if (!betweenLines(drawn, QRect(icon.left(), icon.top(), label.right() - icon.left() + 1, icon.height()), icon.height())) continue;
        icons.append(icon);
    }
    return icons;
}

// The wells of check boxes and radio buttons drawn lighter than the ground around them, without an outline of
// their own (a dark theme's, turned), with their tick or dot in them, before a label: pieces of a light ground
// that are mark-sized and filled but for what is drawn in them.
QList<QRect> lightWells(const QImage& page, const Drawn& drawn)
{
    QList<QRect> wells;
    const PixPointer light = PageGround::shade(page, PageGround::grey(page) + lighterOpenWell, false);
    if (!light) return wells;
    Pixa* found = nullptr;
    const BoxaPointer boxes(pixConnComp(light.get(), &found, 8));
    const PixaPointer owned(found);
    if (!boxes || !found) return wells;
    for (l_int32 i = 0; i < boxaGetCount(boxes.get()); ++i) {
        l_int32 x = 0, y = 0, width = 0, height = 0;
        if (boxaGetBoxGeometry(boxes.get(), i, &x, &y, &width, &height) != 0) continue;
        const QRect box(x, y, width, height);
        if (!markSized(box)) continue;
        const PixPointer piece(pixaGetPix(found, i, L_CLONE));
        const PixPointer filled(piece ? pixHolesByFilling(piece.get(), 4) : nullptr);
        if (!filled) continue;
        pixOr(filled.get(), filled.get(), piece.get());
        l_int32 count = 0;
        if (pixCountPixels(filled.get(), &count, nullptr) != 0 || double(count) < leastFilled * double(width) * double(height)) continue;
        if (PageGround::grey(page.copy(box)) < PageGround::around(page, box) + lighterOpenWell) continue;
        if (labelAfter(drawn.pieces, box)) wells.append(box);
    }
    return wells;
}

} // namespace

void ControlMarks::erase(QImage& page)
{
    Q_ASSERT(page.format() == QImage::Format_Grayscale8);
    facesToGround(page);
    const Drawn drawn = drawnOn(page);
    QList<QRect> marks, rings;
    struct Frame {
        const Piece* piece;
        QRect area;   // with the light sides of a sunken or raised one
        QRect button; // a drop-down or spin button, painted over whole
        int sides = 0;
        int face = 0; // the ground inside it
        int ground = 0;
    };
    QList<Frame> frames;
    // Every mark and frame is found before any is painted over, which would change what stands around the next.
    for (const Piece& piece : drawn.pieces) {
        if (piece.box.width() <= mostMark && piece.box.height() <= mostMark && arrowHead(piece)) {
            marks.append(piece.box);
            continue;
        }
        const Mark kind = mark(page, drawn, piece);
        if (kind == Mark::sure) {
            marks.append(piece.box);
            continue;
        }
        if (kind == Mark::ring) {
            rings.append(piece.box);
            continue;
        }
        // A field's or a button's frame is at least twice as wide as it is tall: a letter "0" is a closed outline.
        const QRect& box = piece.box;
        if (box.width() < 2 * box.height()) continue;
        FrameShape shape = frameShape(piece);
        if (shape.sides == 0) continue;
        // A drop-down button drawn as a frame of its own at the field's right end: a piece near as tall as the
        // field there, where its text's letters are half its height.
        const QRect end = buttonEnd(box);
        shape.button = shape.button || std::any_of(drawn.pieces.begin(), drawn.pieces.end(), [&](const Piece& other) {
                           return end.contains(other.box) && other.box.height() >= leastButtonShare * box.height();
                       });
        const int sides = shape.sides;
        const QRect area = box.adjusted(sides & left ? 0 : -1, sides & top ? 0 : -1, sides & right ? 0 : 1, sides & bottom ? 0 : 1);
        const QRect within = box.adjusted(mostFrame, mostFrame, -mostFrame, -mostFrame);
        frames.append({&piece, area & page.rect(), shape.button ? buttonEnd(box) : QRect(), sides,
                       PageGround::grey(page.copy(within.isEmpty() ? box : within)), PageGround::around(page, area)});
    }
    for (const QRect& ring : std::as_const(rings)) {
        if (inGroup(ring, marks)) marks.append(ring);
    }
    marks += lightWells(page, drawn);
    marks += buttonIcons(drawn);
    // With the soft grey of their edges.
    for (QRect& box : marks) box.adjust(-1, -1, 1, 1);
    PageGround::fillWithGround(page, marks);
    // A frame goes, and the ground inside it (a button's face) is brought to the ground around it, its letters as
    // dark as they were: a face of another shade is a box of its own, which the engine may take for a picture.
    for (const Frame& frame : std::as_const(frames)) {
        const QRect& box = frame.piece->box;
        for (int y = frame.area.top(); y <= frame.area.bottom(); ++y) {
            uchar* row = page.scanLine(y);
            for (int x = frame.area.left(); x <= frame.area.right(); ++x) {
                const bool onLightSide = frame.sides == sunken   ? y >= box.bottom() || x >= box.right()
                                         : frame.sides == raised ? y <= box.top() || x <= box.left()
                                                                 : false;
                const bool lightSide = onLightSide && row[x] > frame.ground - leastStep;
                row[x] = uchar(frame.piece->at(x, y) || lightSide || frame.button.contains(x, y) ? frame.ground
                                                                  : std::min(255, frame.face > 0 ? row[x] * frame.ground / frame.face : frame.ground));
            }
        }
    }
}

} // namespace vesk
