/*
 * Keeps one Tesseract engine per thread, loaded on the first call and reused, and passes each
 * picture through decoding, recognition and a reset before splitting the text into lines.
 */
#include "platform/recognition/EngineAlone.h"

#include "platform/OpenMpThreads.h"
#include "platform/PlatformError.h"
#include "platform/recognition/LeptonicaDestroy.h"

#include <tesseract/baseapi.h>

#include <memory>

namespace vesk {

QStringList EngineAlone::lines(const QByteArray& pictureFile, int pageSegmentation)
{
    // An engine of its own, set up as the program sets up its own (the default engine mode): the recogniser's
    // engine keeps its settings.
    thread_local std::unique_ptr<tesseract::TessBaseAPI> engine;
    if (!engine) {
        OpenMpThreads::limitThisThread();
        auto started = std::make_unique<tesseract::TessBaseAPI>();
        if (started->Init(nullptr, "eng") != 0 && started->Init("/usr/share/tesseract-ocr/5/tessdata", "eng") != 0) {
            throw PlatformError(QStringLiteral("Tesseract's English language data could not be loaded."));
        }
        started->SetVariable("debug_file", "/dev/null");
        // Stored only once its data has loaded, so after a failed load the next call on this
        // thread tries again.
        engine = std::move(started);
    }
    const PixPointer picture(
        pixReadMem(reinterpret_cast<const l_uint8*>(pictureFile.constData()), size_t(pictureFile.size())));
    if (!picture) throw PlatformError(QStringLiteral("The picture could not be read."));
    engine->SetPageSegMode(tesseract::PageSegMode(pageSegmentation));
    engine->SetImage(picture.get());
    // The caller owns the array GetUTF8Text returns; a null one ends up as an empty list.
    const std::unique_ptr<char[]> text(engine->GetUTF8Text());
    engine->Clear();
    // Forgets the letter shapes learnt from this picture, which would otherwise sway how the next
    // one is read.
    engine->ClearAdaptiveClassifier();
    QStringList lines;
    for (const QString& line : QString::fromUtf8(text.get()).split(QLatin1Char('\n'))) {
        // Trimming only tests for blankness: a kept line retains its outer spaces.
        if (!line.trimmed().isEmpty()) lines.append(line);
    }
    return lines;
}

} // namespace vesk
