#include "platform/recognition/LabelIcons.h"

#include "platform/recognition/LeptonicaDestroy.h"
#include "platform/recognition/PageGround.h"

#include <QList>
#include <QRect>

#include <algorithm>

namespace vesk {

namespace {

// Darker than this is ink: an icon's thin anti-aliased outline stays closed.
constexpr int iconInkBelow = 160;
// The letters an icon stands beside, from small to large.
constexpr int iconLeastLetter = 6;
constexpr int iconMostLetter = 48;
// An icon's height and width against the tallest letter of its row.
constexpr double iconLeastHeight = 0.8;
constexpr double iconMostHeight = 2.5;
constexpr double iconLeastWidth = 1.0;
constexpr double iconMostWidth = 3.0;
// The blank after an icon, against the tallest letter: more than a proportional font's word space, and near
// enough for the label to be the icon's.
constexpr double iconLeastGap = 0.7;
constexpr double iconMostGap = 3.0;
// Letters of one word or of words of one label are apart by less than this, against the tallest letter.
constexpr double labelMostLetterGap = 1.2;
// A label has at least this many pieces of ink.
constexpr int labelLeastLetters = 3;
// Of the icon's box, an outline closes in at least this share, and a solid icon is ink over at least this share.
constexpr double iconLeastInside = 0.3;
constexpr double iconLeastSolid = 0.6;
// Marks inside an outline, and holes cut out of a solid icon, are at most this share of the tallest letter.
constexpr double iconMostMark = 0.5;

struct InkPiece {
    QRect box;
    qint64 ink = 0;
    qint64 inside = 0;
    // The tallest of what it closes in.
    int tallestHole = 0;
};

QList<InkPiece> inkPiecesWithInsides(Pix* dark)
{
    Pixa* parts = nullptr;
    const BoxaPointer boxes(pixConnComp(dark, &parts, 8));
    const std::unique_ptr<Pixa, LeptonicaDestroy<Pixa, pixaDestroy>> own(parts);
    QList<InkPiece> found;
    if (!boxes || !parts) return found;
    for (l_int32 i = 0; i < boxaGetCount(boxes.get()); ++i) {
        l_int32 x = 0, y = 0, width = 0, height = 0;
        if (boxaGetBoxGeometry(boxes.get(), i, &x, &y, &width, &height) != 0) continue;
        InkPiece piece{QRect(x, y, width, height), 0, 0, 0};
        const PixPointer part(pixaGetPix(parts, i, L_CLONE));
        l_int32 ink = 0;
        if (part && pixCountPixels(part.get(), &ink, nullptr) == 0) piece.ink = ink;
        // Only a piece about as wide as it is tall can be an icon: the others are not filled, to save the time.
        if (part && 5 * width >= 4 * height && height >= iconLeastLetter) {
            const PixPointer filled(pixFillClosedBorders(part.get(), 4));
            l_int32 all = 0;
            if (filled && pixCountPixels(filled.get(), &all, nullptr) == 0) piece.inside = all - ink;
            const PixPointer holes(filled ? pixXor(nullptr, filled.get(), part.get()) : nullptr);
            const BoxaPointer holeBoxes(holes ? pixConnCompBB(holes.get(), 4) : nullptr);
            for (l_int32 h = 0; holeBoxes && h < boxaGetCount(holeBoxes.get()); ++h) {
                l_int32 hx = 0, hy = 0, hw = 0, hh = 0;
                if (boxaGetBoxGeometry(holeBoxes.get(), h, &hx, &hy, &hw, &hh) == 0) piece.tallestHole = std::max(piece.tallestHole, int(hh));
            }
        }
        found.append(piece);
    }
    return found;
}

// A letter of a label beside `icon`: on its row, or on one of two rows the icon stands between.
bool besideIcon(const QRect& icon, const QRect& letter)
{
    return letter.top() <= icon.bottom() && letter.bottom() >= icon.top() && letter.height() <= icon.height() * 1.5;
}

} // namespace

QList<QRect> LabelIcons::find(const QImage& page)
{
    Q_ASSERT(page.format() == QImage::Format_Grayscale8);
    const PixPointer dark = PageGround::shade(page, iconInkBelow, true);
    if (!dark) return {};
    QList<InkPiece> all = inkPiecesWithInsides(dark.get());
    std::sort(all.begin(), all.end(), [](const InkPiece& a, const InkPiece& b) { return a.box.left() < b.box.left(); });

    QList<QRect> icons;
    for (qsizetype i = 0; i < all.size(); ++i) {
        const InkPiece& icon = all[i];
        const QRect& box = icon.box;
        const qint64 area = qint64(box.width()) * box.height();
        const bool outline = icon.inside >= iconLeastInside * area;
        if (!outline && icon.ink < iconLeastSolid * area) continue;
        // The row of letters after it: each piece within a letter's gap of the one before.
        QList<QRect> label;
        int right = box.right();
        int tallest = 0;
        for (qsizetype j = i + 1; j < all.size(); ++j) {
            const QRect& next = all[j].box;
            if (!besideIcon(box, next) || next.left() <= box.right()) continue;
            const int reach = label.isEmpty() ? int(iconMostGap * box.height()) : int(labelMostLetterGap * std::max(tallest, 1));
            if (next.left() - right > reach) break;
            label.append(next);
            right = std::max(right, next.right());
            tallest = std::max(tallest, next.height());
        }
        if (label.size() < labelLeastLetters || tallest < iconLeastLetter || tallest > iconMostLetter) continue;
        const int gap = label.first().left() - box.right() - 1;
        if (box.height() < iconLeastHeight * tallest || box.height() > iconMostHeight * tallest || box.width() < iconLeastWidth * tallest ||
            box.width() > iconMostWidth * tallest || gap < iconLeastGap * tallest || gap > iconMostGap * tallest) {
            continue;
        }
        // Nothing else stands in the blank after it, and what it closes in is marks, not letters.
        const QRect blank(box.right() + 1, box.top(), gap, box.height());
        const bool alone = std::none_of(all.begin(), all.end(), [&](const InkPiece& other) {
            return other.box.intersects(blank) || (other.box != box && box.contains(other.box) && other.box.height() > iconMostMark * tallest);
        });
        // A solid piece with letters cut out of it (initials on a disc, a badge) is not an icon either.
        if (!outline && icon.tallestHole > iconMostMark * tallest) continue;
        if (alone) icons.append(box);
    }
    return icons;
}

} // namespace vesk
