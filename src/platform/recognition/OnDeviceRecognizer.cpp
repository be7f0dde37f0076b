#include "platform/recognition/OnDeviceRecognizer.h"

#include "platform/OpaquePixels.h"
#include "platform/recognition/CodeReader.h"
#include "platform/recognition/PageGround.h"
#include "platform/recognition/TextLineReader.h"

#include <QPainter>

#include <algorithm>

namespace vesk {

namespace {

// Both readers want grey pixels; transparent parts read as the white they are usually shown on.
QImage greyOnWhite(const QImage& image)
{
    // Opaque pixels are what the white page would show: read in place as RGB32 (and without the colour
    // space, like the page), instead of a full-size copy of the picture.
    if (OpaquePixels::in(image)) {
        return PageGround::textGrey(
            QImage(image.constBits(), image.width(), image.height(), image.bytesPerLine(), QImage::Format_RGB32));
    }
    QImage page(image.size(), QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    painter.drawImage(0, 0, image);
    painter.end();
    return PageGround::textGrey(page);
}

} // namespace

RecognizedContent OnDeviceRecognizer::recognize(QImage image)
{
    if (image.isNull()) return {};
    QImage page = greyOnWhite(image);
    image = QImage();
    const QList<CodeReader::Code> codes = CodeReader::read(page);

    // Codes are blanked out with their own ground before reading text: their modules would otherwise read as
    // stray letters and can make the layout analysis take the whole neighbourhood for a picture.
    RecognizedContent content;
    if (!codes.isEmpty()) {
        QPainter painter(&page);
        for (const CodeReader::Code& code : codes) {
            // The darkest grey of a code drawn light on dark is its ground: black would stand out from a dark grey
            // ground as a box of its own once the page is read as dark text on light.
            const int dark = code.lightOnDark ? PageGround::darkest(page, code.outline.boundingRect()) : 255;
            const QColor ground(dark, dark, dark);
            painter.setPen(QPen(ground, 12));
            painter.setBrush(ground);
            painter.drawPolygon(code.outline);
            content.payloads.append(code.payload);
        }
    }
    content.lines = TextLineReader::read(std::move(page));
    return content;
}

} // namespace vesk
