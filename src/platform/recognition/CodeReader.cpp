#define ZX_USE_UTF8 1
#include "platform/recognition/CodeReader.h"

#include <ZXing/ReadBarcode.h>

namespace vesk {

QList<CodeReader::Code> CodeReader::read(const QImage& page)
{
    Q_ASSERT(page.format() == QImage::Format_Grayscale8);
    const ZXing::ImageView view(page.constBits(), page.width(), page.height(), ZXing::ImageFormat::Lum,
                                int(page.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::Any);
    hints.setTryHarder(true);
    hints.setTryRotate(true);
    QList<Code> codes;
    for (const ZXing::Result& result : ZXing::ReadBarcodes(view, hints)) {
        const QString payload = QString::fromStdString(result.text());
        if (!result.isValid() || payload.isEmpty()) continue;
        QPolygon outline;
        for (const auto& corner : result.position()) outline << QPoint(corner.x, corner.y);
        codes.append({payload, outline});
    }
    return codes;
}

} // namespace vesk
