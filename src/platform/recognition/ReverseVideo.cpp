#include "platform/recognition/ReverseVideo.h"

#include "platform/recognition/LeptonicaDestroy.h"
#include "platform/recognition/PageGround.h"

#include <QList>
#include <QMargins>
#include <QRect>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

namespace vesk {

namespace {

// Darker than this is ground or ink of dark text, lighter is the ground of a page or light text.
constexpr int darkBelow = 128;
// A dark ground closes in at least this many pieces of light text and is mostly dark: a letter of a large bold
// heading ("B", "8") closes in two pieces at most, a grid of rules is mostly light.
constexpr int leastTextPieces = 3;
// At least this share of a ground's pixels have ground all around them: a band or a selection has room around
// and between its letters, where the strokes of a bold word (a manual page's "grep", a heading set in a
// terminal's bold) that close in their letters' holes have none.
constexpr double leastSolidShare = 0.25;
// A row of a ground's box is turned where the ground and its text fill at least this share of where the ground
// stands in it; letters of the line above or below that touch a band (a descender on a status bar) stand in rows
// of their own strokes and stay as they are.
constexpr double leastRowFill = 0.5;
// Grounds inside grounds are turned this deep: a frame, a window, a band.
constexpr int mostNesting = 3;

bool bitAt(const l_uint32* data, int words, int x, int y)
{
    return GET_DATA_BIT(data + y * words, x);
}

// Whether the ground is mostly strokes: few of its pixels have ground on every side.
bool strokes(Pix* ground)
{
    const int width = int(pixGetWidth(ground)), height = int(pixGetHeight(ground));
    const l_uint32* data = pixGetData(ground);
    const int words = pixGetWpl(ground);
    qint64 pixels = 0, solid = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (!bitAt(data, words, x, y)) continue;
            ++pixels;
            bool around = x > 0 && y > 0 && x + 1 < width && y + 1 < height;
            for (int dy = -1; dy <= 1 && around; ++dy) {
                for (int dx = -1; dx <= 1 && around; ++dx) around = bitAt(data, words, x + dx, y + dy);
            }
            solid += around ? 1 : 0;
        }
    }
    return double(solid) < leastSolidShare * double(pixels);
}

// Whether any pixel of `mask`, placed at `at` of `dark`, is dark.
bool holdsDark(Pix* mask, Pix* dark, l_int32 atX, l_int32 atY)
{
    const l_uint32* maskData = pixGetData(mask);
    const l_uint32* darkData = pixGetData(dark);
    const int maskWords = pixGetWpl(mask), darkWords = pixGetWpl(dark);
    for (l_int32 y = 0; y < l_int32(pixGetHeight(mask)); ++y) {
        for (l_int32 x = 0; x < l_int32(pixGetWidth(mask)); ++x) {
            if (GET_DATA_BIT(maskData + y * maskWords, x) && GET_DATA_BIT(darkData + (atY + y) * darkWords, atX + x)) return true;
        }
    }
    return false;
}

// The text of the dark ground at (`left`, `top`) of the page, as a mask of the ground's box: the light pieces it
// closes in. None when there are too few of them or the ground is mostly light (not a ground then).
//
// The ground is framed first, so that a letter on its edge (a terminal's first column, the page's margin beside
// it) is closed in too. A piece closed in only by the frame is text where it holds no dark pixel, is no larger
// than a letter closed in by the ground itself and holds no corner of the ground's box: beside a ragged edge of
// the ground (a selection's first and last line) it is the page outside, with dark text of its own, beside a
// large letter it is the room around the letter's curves, and at a corner it is the page outside a rounded
// button, which turned would read as "]" or "|".
PixPointer lightText(Pix* ground, Pix* dark, l_int32 left, l_int32 top)
{
    const l_int32 width = pixGetWidth(ground), height = pixGetHeight(ground);
    if (strokes(ground)) return nullptr;
    const PixPointer framed(pixCreate(width + 2, height + 2, 1));
    PixPointer text(pixCreate(width, height, 1));
    if (!framed || !text) return nullptr;
    pixSetAll(framed.get());
    pixRasterop(framed.get(), 1, 1, width, height, PIX_SRC, ground, 0, 0);
    const PixPointer holes(pixHolesByFilling(framed.get(), 4));
    if (!holes) return nullptr;
    Pixa* masks = nullptr;
    const BoxaPointer boxes(pixConnComp(holes.get(), &masks, 4));
    const PixaPointer owned(masks);
    if (!boxes || !masks) return nullptr;
    struct Piece {
        QRect box; // in the frame's pixels
        PixPointer mask;
    };
    std::vector<Piece> byTheFrame;
    int closedIn = 0, largestWidth = 0, largestHeight = 0;
    for (l_int32 i = 0; i < boxaGetCount(boxes.get()); ++i) {
        l_int32 x = 0, y = 0, pieceWidth = 0, pieceHeight = 0;
        if (boxaGetBoxGeometry(boxes.get(), i, &x, &y, &pieceWidth, &pieceHeight) != 0) continue;
        PixPointer mask(pixaGetPix(masks, i, L_CLONE));
        if (!mask) continue;
        if (x <= 1 || y <= 1 || x + pieceWidth > width || y + pieceHeight > height) {
            byTheFrame.push_back({QRect(x, y, pieceWidth, pieceHeight), std::move(mask)});
            continue;
        }
        pixRasterop(text.get(), x - 1, y - 1, pieceWidth, pieceHeight, PIX_PAINT, mask.get(), 0, 0);
        ++closedIn;
        largestWidth = std::max(largestWidth, int(pieceWidth));
        largestHeight = std::max(largestHeight, int(pieceHeight));
    }
    l_int32 groundPixels = 0, textPixels = 0;
    if (closedIn < leastTextPieces || pixCountPixels(ground, &groundPixels, nullptr) != 0 ||
        pixCountPixels(text.get(), &textPixels, nullptr) != 0 || groundPixels < textPixels) {
        return nullptr;
    }
    // The ground's corners in the frame's pixels.
    const std::array<QPoint, 4> corners{QPoint(1, 1), QPoint(width, 1), QPoint(1, height), QPoint(width, height)};
    for (const Piece& piece : byTheFrame) {
        const QRect& box = piece.box;
        if (box.width() > largestWidth || box.height() > largestHeight) continue;
        if (holdsDark(piece.mask.get(), dark, left + box.x() - 1, top + box.y() - 1)) continue;
        const bool corner = std::any_of(corners.begin(), corners.end(), [&](const QPoint& at) {
            return box.contains(at) && GET_DATA_BIT(pixGetData(piece.mask.get()) + (at.y() - box.y()) * pixGetWpl(piece.mask.get()), at.x() - box.x());
        });
        if (corner) continue;
        pixRasterop(text.get(), box.x() - 1, box.y() - 1, box.width(), box.height(), PIX_PAINT, piece.mask.get(), 0, 0);
    }
    return text;
}

// Where the ground stands in each of its rows: from its first to its last pixel, the middle of those of the
// row and its two neighbours. A letter at a ragged edge of the ground (a selection that starts or ends inside a
// line) reaches outside, where the page's ground goes on: it is taken in where the rows above and below it
// have ground beside it, as they do in the cell of a terminal's letter.
QList<std::pair<int, int>> rowSpans(Pix* ground)
{
    const int width = int(pixGetWidth(ground)), height = int(pixGetHeight(ground));
    const l_uint32* data = pixGetData(ground);
    const int words = pixGetWpl(ground);
    QList<std::pair<int, int>> own(height, {width, -1});
    for (int y = 0; y < height; ++y) {
        const l_uint32* line = data + y * words;
        auto& [first, last] = own[y];
        for (int x = 0; x < width; ++x) {
            if (!GET_DATA_BIT(line, x)) continue;
            first = std::min(first, x);
            last = x;
        }
    }
    QList<std::pair<int, int>> spans(height);
    for (int y = 0; y < height; ++y) {
        std::array<int, 3> firsts{}, lasts{};
        for (int n = 0; n < 3; ++n) {
            const auto [first, last] = own[std::clamp(y + n - 1, 0, height - 1)];
            firsts[n] = first;
            lasts[n] = last;
        }
        std::sort(firsts.begin(), firsts.end());
        std::sort(lasts.begin(), lasts.end());
        spans[y] = {firsts[1], lasts[1]};
    }
    return spans;
}

// Clears from the mask of dark pixels a frame all round the picture, its rows and columns dark from end to end,
// and returns its depth on each side (left, top, right, bottom): a desktop a few pixels wide around a window,
// which would join a dark panel at the window's side into one ground with it, closing in the whole window,
// which is no text of the panel's.
QMargins withoutFrame(Pix* dark)
{
    const int width = int(pixGetWidth(dark)), height = int(pixGetHeight(dark));
    const l_uint32* data = pixGetData(dark);
    const int words = pixGetWpl(dark);
    const auto darkRow = [&](int y) {
        for (int x = 0; x < width; ++x) {
            if (!bitAt(data, words, x, y)) return false;
        }
        return true;
    };
    const auto darkColumn = [&](int x) {
        for (int y = 0; y < height; ++y) {
            if (!bitAt(data, words, x, y)) return false;
        }
        return true;
    };
    int top = 0, bottom = 0, left = 0, right = 0;
    while (top < height / 4 && darkRow(top)) ++top;
    while (bottom < height / 4 && darkRow(height - 1 - bottom)) ++bottom;
    while (left < width / 4 && darkColumn(left)) ++left;
    while (right < width / 4 && darkColumn(width - 1 - right)) ++right;
    if (top == 0 || bottom == 0 || left == 0 || right == 0) return {};
    pixRasterop(dark, 0, 0, width, top, PIX_CLR, nullptr, 0, 0);
    pixRasterop(dark, 0, height - bottom, width, bottom, PIX_CLR, nullptr, 0, 0);
    pixRasterop(dark, 0, 0, left, height, PIX_CLR, nullptr, 0, 0);
    pixRasterop(dark, width - right, 0, right, height, PIX_CLR, nullptr, 0, 0);
    return QMargins(left, top, right, bottom);
}

} // namespace

void ReverseVideo::toDarkOnLight(QImage& page)
{
    Q_ASSERT(page.format() == QImage::Format_Grayscale8);
    // A dark window or terminal is read as a light one; its light bands are then dark grounds like any other.
    if (PageGround::atEdges(page) < darkBelow) page.invertPixels();
    // A band inside a ground (a selection in a light window that a dark frame around it turned) is dark again
    // once its ground is turned, and is turned in the next pass.
    for (int pass = 0; pass < mostNesting; ++pass) {
        const PixPointer dark = PageGround::shade(page, darkBelow, true);
        if (!dark) return;
        const QMargins frame = withoutFrame(dark.get());
        if (!frame.isNull()) {
            // The frame is turned as the page's ground, so that it is no ink beside the letters at the window's edge.
            const QRect inside = page.rect().marginsRemoved(frame);
            for (int y = 0; y < page.height(); ++y) {
                uchar* row = page.scanLine(y);
                for (int x = 0; x < page.width(); ++x) {
                    if (!inside.contains(x, y)) row[x] = uchar(255 - row[x]);
                }
            }
        }
        bool turned = false;
        // Letters joined by an underline close in their holes as a ground closes in light text.
        PageGround::forEachGround(dark.get(), [&](Pix* ground, int left, int top) {
            const int width = int(pixGetWidth(ground)), height = int(pixGetHeight(ground));
            const PixPointer text = lightText(ground, dark.get(), left, top);
            if (!text) return;
            turned = true;
            const l_uint32* groundData = pixGetData(ground);
            const l_uint32* textData = pixGetData(text.get());
            const int groundWords = pixGetWpl(ground), textWords = pixGetWpl(text.get());
            const QList<std::pair<int, int>> spans = rowSpans(ground);
            std::vector<bool> turnedAt(std::size_t(width) * std::size_t(height), false);
            for (int y = 0; y < height; ++y) {
                uchar* row = page.scanLine(top + y) + left;
                const l_uint32* groundLine = groundData + y * groundWords;
                const l_uint32* textLine = textData + y * textWords;
                const auto [from, to] = spans[y];
                int filled = 0;
                for (int x = std::max(from, 0); x <= to; ++x) filled += GET_DATA_BIT(groundLine, x) || GET_DATA_BIT(textLine, x) ? 1 : 0;
                if (filled < leastRowFill * (to - from + 1)) continue;
                for (int x = 0; x < width; ++x) {
                    if (!(x >= from && x <= to) && !GET_DATA_BIT(groundLine, x) && !GET_DATA_BIT(textLine, x)) continue;
                    row[x] = uchar(255 - row[x]);
                    turnedAt[std::size_t(y) * std::size_t(width) + std::size_t(x)] = true;
                }
            }
            // The soft edge of a drawn ground (a smoothed, rounded button's) is part ground, part page: turned or
            // not, it would be a line of mid grey round the ground, read as "|" or "]". Where a turned pixel of the
            // ground meets one left as it was, it is as light as that one; that one, where it is no dark ink and
            // darker than the page beyond it, is as light as that page. A hard edge (a window's in a frame) stays.
            const l_uint32* darkData = pixGetData(dark.get());
            const int darkWords = pixGetWpl(dark.get());
            const auto turnedPixel = [&](int x, int y) {
                return x >= 0 && y >= 0 && x < width && y < height && turnedAt[std::size_t(y) * std::size_t(width) + std::size_t(x)];
            };
            for (int y = 0; y < height; ++y) {
                const l_uint32* groundLine = groundData + y * groundWords;
                const l_uint32* textLine = textData + y * textWords;
                for (int x = 0; x < width; ++x) {
                    if (!turnedPixel(x, y) || !GET_DATA_BIT(groundLine, x) || GET_DATA_BIT(textLine, x)) continue;
                    uchar& pixel = page.scanLine(top + y)[left + x];
                    for (const auto& [dx, dy] : {std::pair(-1, 0), std::pair(1, 0), std::pair(0, -1), std::pair(0, 1)}) {
                        const int nx = left + x + dx, ny = top + y + dy;
                        if (turnedPixel(x + dx, y + dy) || nx < 0 || ny < 0 || nx >= page.width() || ny >= page.height()) continue;
                        uchar& beside = page.scanLine(ny)[nx];
                        pixel = std::max(pixel, beside);
                        const int fx = nx + dx, fy = ny + dy;
                        if (bitAt(darkData, darkWords, nx, ny) || fx < 0 || fy < 0 || fx >= page.width() || fy >= page.height()) continue;
                        beside = std::max(beside, page.constScanLine(fy)[fx]);
                    }
                }
            }
        });
        if (!turned) return;
    }
}

} // namespace vesk
