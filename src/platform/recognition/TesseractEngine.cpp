#include "platform/recognition/TesseractEngine.h"

#include "platform/OpenMpThreads.h"
#include "platform/PlatformError.h"

#include <tesseract/baseapi.h>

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

} // namespace

tesseract::TessBaseAPI& TesseractEngine::forThisThread()
{
    thread_local std::unique_ptr<tesseract::TessBaseAPI> instance;
    if (!instance) instance = startEngine();
    return *instance;
}

int TesseractEngine::setPage(tesseract::TessBaseAPI& api, const QImage& page, QImage& scaled)
{
    Q_ASSERT(page.format() == QImage::Format_Grayscale8);
    int scale = 1;
    scaled = page;
    if (std::max(page.width(), page.height()) < upscaleBelowLongerSide) {
        scale = 2;
        scaled = page.scaled(page.size() * scale, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    api.SetImage(scaled.constBits(), scaled.width(), scaled.height(), 1, int(scaled.bytesPerLine()));
    api.SetSourceResolution(96 * scale);
    return scale;
}

} // namespace vesk
