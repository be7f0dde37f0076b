#include "platform/recognition/TextLineReader.h"

#include "platform/PlatformError.h"
#include "platform/recognition/TesseractEngine.h"

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <memory>

namespace vesk {

QStringList TextLineReader::read(QImage page)
{
    tesseract::TessBaseAPI& api = TesseractEngine::forThisThread();
    QImage input;
    TesseractEngine::setPage(api, page, input);
    // A large page costs as much again while the engine works on its own copy.
    input = QImage();
    page = QImage();
    if (api.Recognize(nullptr) != 0) {
        api.Clear();
        throw PlatformError(QStringLiteral("Text recognition failed on this image."));
    }

    QStringList lines;
    std::unique_ptr<tesseract::ResultIterator> line(api.GetIterator());
    if (line && !line->Empty(tesseract::RIL_TEXTLINE)) {
        do {
            std::unique_ptr<char[]> text(line->GetUTF8Text(tesseract::RIL_TEXTLINE));
            const QString trimmed = text ? QString::fromUtf8(text.get()).trimmed() : QString();
            if (!trimmed.isEmpty()) lines.append(trimmed);
        } while (line->Next(tesseract::RIL_TEXTLINE));
    }
    api.Clear();
    return lines;
}

} // namespace vesk
