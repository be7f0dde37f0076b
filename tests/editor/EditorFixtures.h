/*
 * Builds the small inputs that editor tests share: plain images, their PNG bytes, a capture item,
 * a document and single marks. document() combines an image and an item of the same size, and
 * everything is made in memory.
 */
#pragma once

#include "editor/document/Annotation.h"
#include "editor/document/EditorDocument.h"
#include "library/CaptureItem.h"

#include <QBuffer>
#include <QImage>

#include <memory>

namespace vesk::testing {

inline QImage solidImage(int width, int height, QColor color = Qt::white)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so the fill is needed for equal calls to give equal
    // images.
    image.fill(color);
    return image;
}

inline QByteArray pngBytes(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

inline CaptureItem captureItem(int width, int height)
{
    CaptureItem item;
    item.id = QUuid::createUuid();
    item.title = QStringLiteral("Screenshot");
    item.filename = item.idText() + QStringLiteral(".png");
    item.width = width;
    item.height = height;
    return item;
}

inline std::unique_ptr<EditorDocument> document(int width = 1000, int height = 800, std::optional<QString> project = std::nullopt)
{
    return std::make_unique<EditorDocument>(solidImage(width, height), captureItem(width, height), project, nullptr);
}

// Each mark gets a fresh id, so two marks with the same geometry still differ. Keep the returned
// value if the test has to select or compare the mark later.
inline Annotation mark(EditTool tool, QPointF start, QPointF end, double width = 4)
{
    Annotation a;
    a.id = QUuid::createUuid();
    a.tool = tool;
    a.start = start;
    a.end = end;
    a.ink = Ink{1, 0, 0, 1};
    a.width = width;
    return a;
}

} // namespace vesk::testing
