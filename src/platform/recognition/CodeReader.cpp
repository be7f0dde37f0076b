#define ZX_USE_UTF8 1
#include "platform/recognition/CodeReader.h"

#include <ZXing/ReadBarcode.h>

#include <algorithm>

namespace vesk {

namespace {

QList<CodeReader::Code> codesIn(const QImage& page, ZXing::BarcodeFormats formats, bool lightOnDark)
{
    const ZXing::ImageView view(page.constBits(), page.width(), page.height(), ZXing::ImageFormat::Lum,
                                int(page.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(formats);
    hints.setTryHarder(true);
    // Turning the picture serves bars printed on end; a matrix code is found however it stands.
    hints.setTryRotate(!lightOnDark);
    QList<CodeReader::Code> codes;
    for (const ZXing::Result& result : ZXing::ReadBarcodes(view, hints)) {
        const QString payload = QString::fromStdString(result.text());
        if (!result.isValid() || payload.isEmpty()) continue;
        QPolygon outline;
        for (const auto& corner : result.position()) outline << QPoint(corner.x, corner.y);
        codes.append({payload, outline, lightOnDark});
    }
    return codes;
}

} // namespace

QList<CodeReader::Code> CodeReader::read(const QImage& page)
{
    Q_ASSERT(page.format() == QImage::Format_Grayscale8);
    QList<Code> codes = codesIn(page, ZXing::BarcodeFormat::Any, false);
    // ZXing finds only dark modules on a light ground; left unread, a light code's modules would be read as
    // stray letters. Light on dark is how a dark theme draws a QR code: matrix codes are looked for there,
    // at a fifth of the cost of every format turned both ways.
    QImage negative = page.copy();
    negative.invertPixels();
    for (const Code& code : codesIn(negative, ZXing::BarcodeFormat::MatrixCodes, true)) {
        const bool found = std::any_of(codes.begin(), codes.end(), [&](const Code& other) {
            return other.payload == code.payload && other.outline.boundingRect().intersects(code.outline.boundingRect());
        });
        if (!found) codes.append(code);
    }
    return codes;
}

} // namespace vesk
