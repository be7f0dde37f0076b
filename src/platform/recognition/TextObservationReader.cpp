#include "platform/recognition/TextObservationReader.h"

#include "platform/PlatformError.h"
#include "platform/recognition/ReverseVideo.h"
#include "platform/recognition/SplitLines.h"
#include "platform/recognition/TesseractEngine.h"

#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

#include <leptonica/allheaders.h>

#include <memory>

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

// A line read, boxes in engine pixels.
struct EngineLine {
    QRect box;
    QString text;
    double confidence = 0;
    QList<std::optional<QRect>> words;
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

// The engine's black and white page.
EnginePage thresholded(tesseract::TessBaseAPI& api)
{
    return EnginePage(api.GetThresholdedImage(), [](Pix* pix) { pixDestroy(&pix); });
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

// The boxes of the connected pieces of ink of the engine's page.
QList<QRect> inkPieces(const EnginePage& page)
{
    QList<QRect> pieces;
    if (!page) return pieces;
    std::unique_ptr<Boxa, void (*)(Boxa*)> boxes(pixConnCompBB(page.get(), 8), [](Boxa* boxa) { boxaDestroy(&boxa); });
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
        // Words of the line until its last one; the outer step then moves on to the next line.
        do {
            if (!at->Empty(tesseract::RIL_WORD) && !textAt(*at, tesseract::RIL_WORD).isEmpty()) {
                line.words.append(engineBox(*at, tesseract::RIL_WORD));
            }
        } while (!at->IsAtFinalElement(tesseract::RIL_TEXTLINE, tesseract::RIL_WORD) && at->Next(tesseract::RIL_WORD));
        if (box && !line.text.isEmpty()) {
            line.box = *box;
            lines.append(line);
        }
    } while (!stop && at->Next(tesseract::RIL_TEXTLINE));
    return lines;
}

// Reads each region as one block of whole lines, then the rest of the page with the regions blanked out,
// and puts the lines in the reading order of the layout's blocks.
QList<EngineLine> readApart(tesseract::TessBaseAPI& api, const QImage& page, const TesseractEngine::Placement& placement,
                            const QList<SplitLines::Block>& blocks, const QList<QRect>& regions, const std::atomic<bool>& stop)
{
    // Where a line stands in reading order: the first block that holds it, or else after the line before it;
    // a region where its first block stood.
    const auto first = [&](const auto& holds, qsizetype otherwise) {
        const auto block = std::find_if(blocks.begin(), blocks.end(), holds);
        return block == blocks.end() ? otherwise : block - blocks.begin();
    };
    QList<std::pair<qsizetype, EngineLine>> placed;
    api.SetPageSegMode(tesseract::PSM_SINGLE_BLOCK);
    for (const QRect& region : regions) {
        const QRect inside = region & placement.page;
        api.SetRectangle(inside.x(), inside.y(), inside.width(), inside.height());
        const qsizetype at = first([&](const SplitLines::Block& block) { return region.contains(block.box.center()); }, 0);
        for (const EngineLine& line : recognize(api, stop)) placed.append({at, line});
        if (stop) break;
    }
    api.SetPageSegMode(tesseract::PSM_AUTO);
    if (!stop) {
        TesseractEngine::setPage(api, page, regions);
        qsizetype at = 0;
        for (const EngineLine& line : recognize(api, stop)) {
            at = first([&](const SplitLines::Block& block) { return block.box.contains(line.box.center()); }, at);
            placed.append({at, line});
        }
    }
    // Lines of the same place (a region and lines of no block beside it) top to bottom.
    std::stable_sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : a.second.box.top() < b.second.box.top();
    });
    QList<EngineLine> lines;
    for (const auto& [at, line] : placed) lines.append(line);
    return lines;
}

} // namespace

QList<TextObservation> TextObservationReader::read(QImage picture, const std::atomic<bool>& stop)
{
    if (picture.isNull()) return {};
    const QSizeF size(picture.size());
    QImage page = picture.convertToFormat(QImage::Format_Grayscale8);
    picture = QImage();
    ReverseVideo::toDarkOnLight(page);
    tesseract::TessBaseAPI& api = TesseractEngine::forThisThread();
    const TesseractEngine::Placement placement = TesseractEngine::setPage(api, page);

    QList<EngineLine> lines;
    try {
        api.SetPageSegMode(tesseract::PSM_AUTO);
        const QList<SplitLines::Block> blocks = layoutBlocks(api);
        const EnginePage engine = thresholded(api);
        const QList<QRect> regions = SplitLines::regions(blocks, blankRun(engine), inkPieces(engine));
        if (regions.isEmpty()) {
            // A large picture costs as much again while the engine works on its own copy.
            page = QImage();
            // Reads the layout found above.
            lines = recognize(api, stop);
        } else {
            lines = readApart(api, page, placement, blocks, regions, stop);
        }
    } catch (...) {
        api.Clear();
        throw;
    }
    api.Clear();

    // Boxes normalized to the picture with the origin at the bottom-left.
    const auto normalized = [&](const QRect& box) {
        const QRectF rect = placement.inPicture(box);
        return QRectF(rect.left() / size.width(), 1 - rect.bottom() / size.height(), rect.width() / size.width(),
                      rect.height() / size.height());
    };
    QList<TextObservation> observations;
    for (const EngineLine& line : lines) {
        TextObservation observation{normalized(line.box), line.text, line.confidence, {}};
        for (const std::optional<QRect>& word : line.words) {
            observation.words.append(word ? std::optional<QRectF>(normalized(*word)) : std::nullopt);
        }
        observations.append(observation);
    }
    return observations;
}

} // namespace vesk
