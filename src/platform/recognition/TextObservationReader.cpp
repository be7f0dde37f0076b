#include "platform/recognition/TextObservationReader.h"

#include "platform/PlatformError.h"
#include "platform/recognition/TesseractEngine.h"

#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

#include <memory>

namespace vesk {

namespace {

bool stopRequested(void* stop, int)
{
    return static_cast<const std::atomic<bool>*>(stop)->load(std::memory_order_relaxed);
}

// The engine's box at this level, normalized to the scaled page with the origin at the bottom-left.
std::optional<QRectF> normalizedBox(const tesseract::ResultIterator& at, tesseract::PageIteratorLevel level, QSizeF page)
{
    int left = 0, top = 0, right = 0, bottom = 0;
    if (!at.BoundingBox(level, &left, &top, &right, &bottom) || right <= left || bottom <= top) return std::nullopt;
    return QRectF(left / page.width(), 1 - bottom / page.height(), (right - left) / page.width(), (bottom - top) / page.height());
}

QString textAt(const tesseract::ResultIterator& at, tesseract::PageIteratorLevel level)
{
    const std::unique_ptr<char[]> text(at.GetUTF8Text(level));
    return text ? QString::fromUtf8(text.get()).trimmed() : QString();
}

} // namespace

QList<TextObservation> TextObservationReader::read(const QImage& picture, const std::atomic<bool>& stop)
{
    tesseract::TessBaseAPI& api = TesseractEngine::forThisThread();
    QImage page;
    TesseractEngine::setPage(api, picture.convertToFormat(QImage::Format_Grayscale8), page);
    tesseract::ETEXT_DESC monitor;
    monitor.cancel = stopRequested;
    monitor.cancel_this = const_cast<std::atomic<bool>*>(&stop);
    if (api.Recognize(&monitor) != 0 && !stop) {
        api.Clear();
        throw PlatformError(QStringLiteral("Text recognition failed on this image."));
    }

    QList<TextObservation> lines;
    const QSizeF size(page.size());
    std::unique_ptr<tesseract::ResultIterator> at(api.GetIterator());
    if (at && !stop && !at->Empty(tesseract::RIL_TEXTLINE)) {
        do {
            TextObservation line;
            const std::optional<QRectF> box = normalizedBox(*at, tesseract::RIL_TEXTLINE, size);
            line.text = textAt(*at, tesseract::RIL_TEXTLINE);
            line.confidence = at->Confidence(tesseract::RIL_TEXTLINE) / 100.0;
            // Words of the line until its last one; the outer step then moves on to the next line.
            do {
                if (!at->Empty(tesseract::RIL_WORD) && !textAt(*at, tesseract::RIL_WORD).isEmpty()) {
                    line.words.append(normalizedBox(*at, tesseract::RIL_WORD, size));
                }
            } while (!at->IsAtFinalElement(tesseract::RIL_TEXTLINE, tesseract::RIL_WORD) && at->Next(tesseract::RIL_WORD));
            if (box && !line.text.isEmpty()) {
                line.box = *box;
                lines.append(line);
            }
        } while (!stop && at->Next(tesseract::RIL_TEXTLINE));
    }
    api.Clear();
    return lines;
}

} // namespace vesk
