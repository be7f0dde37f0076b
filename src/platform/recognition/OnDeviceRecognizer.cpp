#include "platform/recognition/OnDeviceRecognizer.h"

#include "platform/recognition/CodeReader.h"
#include "platform/recognition/TextLineReader.h"

#include <QPainter>

namespace vesk {

RecognizedContent OnDeviceRecognizer::recognize(const QImage& image)
{
    if (image.isNull()) return {};
    // Both readers want grey pixels; transparent parts read as the white they are usually shown on.
    QImage page(image.size(), QImage::Format_RGB32);
    page.fill(Qt::white);
    {
        QPainter painter(&page);
        painter.drawImage(0, 0, image);
    }
    page.convertTo(QImage::Format_Grayscale8);
    return {TextLineReader::read(page), CodeReader::read(page)};
}

} // namespace vesk
