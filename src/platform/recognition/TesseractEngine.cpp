#include "platform/recognition/TesseractEngine.h"

#include "platform/OpenMpThreads.h"
#include "platform/PlatformError.h"
#include "platform/recognition/PageGround.h"

#include <tesseract/baseapi.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace vesk {

namespace {

// Small pictures (a selected area, a few words) read more reliably once doubled; on screen-sized ones the
// doubling costs twice the time for no gain in words read (bench/image_tools.cpp).
constexpr int upscaleBelowLongerSide = 1000;
// Words closer than a few pixels to the picture's edge are lost without it.
constexpr int margin = 16;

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

QRectF TesseractEngine::Placement::inPicture(const QRect& box) const
{
    return QRectF(double(box.left() - margin) / scale, double(box.top() - margin) / scale, double(box.width()) / scale,
                  double(box.height()) / scale);
}

QRect TesseractEngine::Placement::inEngine(const QRectF& area) const
{
    return QRect(QPoint(int(std::floor(area.left() * scale)) + margin, int(std::floor(area.top() * scale)) + margin),
                 QPoint(int(std::ceil(area.right() * scale)) - 1 + margin, int(std::ceil(area.bottom() * scale)) - 1 + margin));
}

TesseractEngine::Placement TesseractEngine::setPage(tesseract::TessBaseAPI& api, const QImage& page, const QList<QRect>& blank,
                                                    std::optional<int> scale)
{
    Q_ASSERT(page.format() == QImage::Format_Grayscale8);
    Placement placement;
    placement.scale = scale.value_or(std::max(page.width(), page.height()) < upscaleBelowLongerSide ? 2 : 1);
    placement.margin = margin;
    const QImage scaled = placement.scale == 1
                              ? page
                              : page.scaled(page.size() * placement.scale, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QImage framed(scaled.size() + QSize(2 * margin, 2 * margin), QImage::Format_Grayscale8);
    // The picture's own ground, for a margin that adds no edge: the picture's own edge may be a window's border.
    const int grey = PageGround::grey(page);
    framed.fill(QColor(grey, grey, grey));
    for (int y = 0; y < scaled.height(); ++y) {
        std::memcpy(framed.scanLine(y + margin) + margin, scaled.constScanLine(y), size_t(scaled.width()));
    }
    placement.page = framed.rect();
    placement.handed = framed;
    setPage(api, placement, blank);
    return placement;
}

void TesseractEngine::setPage(tesseract::TessBaseAPI& api, const Placement& placement, const QList<QRect>& blank)
{
    QImage framed = placement.handed;
    if (!blank.isEmpty()) {
        QList<QRect> blanked;
        for (const QRect& area : blank) blanked.append(area & framed.rect());
        PageGround::fillWithGround(framed, blanked);
    }
    api.SetImage(framed.constBits(), framed.width(), framed.height(), 1, int(framed.bytesPerLine()));
    api.SetSourceResolution(96 * placement.scale);
}

} // namespace vesk
