#include "platform/recognition/ControlMarks.h"

#include "platform/recognition/LeptonicaDestroy.h"
#include "platform/recognition/PageGround.h"

#include <QList>
#include <QRect>

#include <algorithm>
#include <cstring>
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

// The connected pieces of what is drawn darker than the ground.
std::vector<Piece> drawnPieces(const QImage& page)
{
    std::vector<Piece> pieces;
    const PixPointer drawn = PageGround::shade(page, PageGround::grey(page) - leastStep + 1, true);
    if (!drawn) return pieces;
    Pixa* found = nullptr;
    const BoxaPointer boxes(pixConnComp(drawn.get(), &found, 8));
    const PixaPointer owned(found);
    if (!boxes || !found) return pieces;
    for (l_int32 i = 0; i < boxaGetCount(boxes.get()); ++i) {
        l_int32 x = 0, y = 0, width = 0, height = 0, count = 0;
        if (boxaGetBoxGeometry(boxes.get(), i, &x, &y, &width, &height) != 0) continue;
        PixPointer pixels(pixaGetPix(found, i, L_CLONE));
        if (!pixels || pixCountPixels(pixels.get(), &count, nullptr) != 0) continue;
        pieces.push_back({QRect(x, y, width, height), std::move(pixels), count});
    }
    return pieces;
}

// What a frame of this box closes in.
QRect inside(const QRect& box)
{
    return box.adjusted(mostFrame, mostFrame, -mostFrame, -mostFrame);
}

// Whether the piece runs all around its box, but for a corner's pixel (a rounded one).
bool closedOutline(const Piece& piece)
{
    const QRect& box = piece.box;
    for (int x = box.left() + cornerRoom; x <= box.right() - cornerRoom; ++x) {
        if (!piece.at(x, box.top()) || !piece.at(x, box.bottom())) return false;
    }
    for (int y = box.top() + cornerRoom; y <= box.bottom() - cornerRoom; ++y) {
        if (!piece.at(box.left(), y) || !piece.at(box.right(), y)) return false;
    }
    return true;
}

// Whether the piece is the frame of a field or a button: a closed outline at most `mostFrame` thick with nothing
// of its own inside, at least twice as wide as it is tall (a letter "0" is a closed outline too).
bool frame(const Piece& piece)
{
    const QRect within = inside(piece.box);
    if (within.isEmpty() || piece.box.width() < 2 * piece.box.height() || !closedOutline(piece)) return false;
    for (int y = within.top(); y <= within.bottom(); ++y) {
        for (int x = within.left(); x <= within.right(); ++x) {
            if (piece.at(x, y)) return false;
        }
    }
    return true;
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

// Whether the piece is a check box or a radio button's mark before a label.
bool mark(const QImage& page, const std::vector<Piece>& pieces, const Piece& piece)
{
    if (!markSized(piece.box)) return false;
    const Piece* label = labelAfter(pieces, piece.box);
    if (!label) return false;
    // A check box, empty, crossed or filled; a filled disc.
    if (closedOutline(piece) || solid(piece)) return true;
    // A ring around a dot: a filled piece in its middle.
    const QPoint middle = piece.box.center();
    const bool dot = std::any_of(pieces.begin(), pieces.end(), [&](const Piece& other) {
        return &other != &piece && piece.box.contains(other.box) && solid(other) &&
               (other.box.center() - middle).manhattanLength() <= 2;
    });
    if (dot) return true;
    // An empty ring: a letter "o" is drawn as dark as the label beside it, on the same ground.
    if (piece.at(middle.x(), middle.y())) return false;
    return PageGround::darkest(page, piece.box) >= PageGround::darkest(page, label->box) + lighterRing ||
           int(page.constScanLine(middle.y())[middle.x()]) >= PageGround::around(page, piece.box) + lighterWell;
}

void fill(QImage& page, const QRect& area, int grey)
{
    const QRect inside = area & page.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y) std::memset(page.scanLine(y) + inside.left(), grey, size_t(inside.width()));
}

} // namespace

void ControlMarks::erase(QImage& page)
{
    Q_ASSERT(page.format() == QImage::Format_Grayscale8);
    const std::vector<Piece> pieces = drawnPieces(page);
    QList<QRect> marks;
    QList<const Piece*> frames;
    for (const Piece& piece : pieces) {
        if (mark(page, pieces, piece)) {
            marks.append(piece.box);
        } else if (frame(piece)) {
            frames.append(&piece);
        }
    }
    // Every mark and frame is found before any is painted over, which would change what stands around the next.
    QList<int> grounds;
    for (const QRect& box : std::as_const(marks)) grounds.append(PageGround::around(page, box.adjusted(-1, -1, 1, 1)));
    QList<std::pair<int, int>> faces;
    for (const Piece* piece : std::as_const(frames)) {
        faces.append({PageGround::grey(page.copy(inside(piece->box))), PageGround::around(page, piece->box)});
    }
    qsizetype n = 0;
    // With the letter edges' soft grey around a mark.
    for (const QRect& box : std::as_const(marks)) fill(page, box.adjusted(-1, -1, 1, 1), grounds[n++]);
    // A frame goes, and the ground inside it (a button's face) is brought to the ground around it, its letters as
    // dark as they were: a face of another shade is a box of its own, which the engine may take for a picture.
    n = 0;
    for (const Piece* piece : std::as_const(frames)) {
        const auto [face, ground] = faces[n++];
        for (int y = piece->box.top(); y <= piece->box.bottom(); ++y) {
            uchar* row = page.scanLine(y);
            for (int x = piece->box.left(); x <= piece->box.right(); ++x) {
                row[x] = uchar(piece->at(x, y) ? ground : std::min(255, face > 0 ? row[x] * ground / face : ground));
            }
        }
    }
}

} // namespace vesk
