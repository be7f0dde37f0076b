#include "platform/recognition/TextLineReader.h"

#include "platform/OpenMpThreads.h"
#include "platform/PlatformError.h"

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <algorithm>
#include <memory>

namespace vesk {

namespace {

// Small pictures (a selected area, a few words) read more reliably once doubled; on screen-sized ones the
// doubling costs twice the time for no gain in words read (bench/image_tools.cpp).
constexpr int upscaleBelowLongerSide = 1000;

std::unique_ptr<tesseract::TessBaseAPI> startEngine()
{
    // Tesseract's OpenMP threads only add overhead on screen pictures.
    OpenMpThreads::limitThisThread();
    // The packaged English data first (wherever the library was built to look, or TESSDATA_PREFIX), then
    // the Debian folders should that variable point elsewhere.
    for (const char* folder : {static_cast<const char*>(nullptr), "/usr/share/tesseract-ocr/5/tessdata",
                               "/usr/share/tesseract-ocr/4.00/tessdata"}) {
        auto engine = std::make_unique<tesseract::TessBaseAPI>();
        if (engine->Init(folder, "eng", tesseract::OEM_LSTM_ONLY) == 0) {
            engine->SetVariable("debug_file", "/dev/null");
            engine->SetPageSegMode(tesseract::PSM_AUTO);
            return engine;
        }
    }
    throw PlatformError(QStringLiteral("Text recognition is not available: the English language data of Tesseract "
                                       "could not be loaded. Install the tesseract-ocr-eng package."));
}

// One engine per thread: a Tesseract instance must never be shared between threads.
tesseract::TessBaseAPI& engine()
{
    thread_local std::unique_ptr<tesseract::TessBaseAPI> instance;
    if (!instance) instance = startEngine();
    return *instance;
}

} // namespace

QStringList TextLineReader::read(const QImage& page)
{
    Q_ASSERT(page.format() == QImage::Format_Grayscale8);
    QImage input = page;
    int scale = 1;
    if (std::max(page.width(), page.height()) < upscaleBelowLongerSide) {
        scale = 2;
        input = page.scaled(page.size() * scale, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }

    tesseract::TessBaseAPI& api = engine();
    api.SetImage(input.constBits(), input.width(), input.height(), 1, int(input.bytesPerLine()));
    api.SetSourceResolution(96 * scale);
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
