#include "platform/PngMimeData.h"

#include "platform/ImageInput.h"

#include <QImage>
#include <QMetaType>
#include <QVariant>

#include <utility>

namespace vesk {

namespace {

// The type Qt keeps a picture under; the clipboard offers every picture type it can write for it.
const QString pictureType = QStringLiteral("application/x-qt-image");
const QString pngType = QStringLiteral("image/png");

} // namespace

PngMimeData::PngMimeData(QByteArray png)
    : png_(std::move(png))
{
}

QStringList PngMimeData::formats() const
{
    return {pictureType, pngType};
}

bool PngMimeData::hasFormat(const QString& mimeType) const
{
    return mimeType == pictureType || mimeType == pngType;
}

QVariant PngMimeData::retrieveData(const QString& mimeType, QMetaType type) const
{
    if (!hasFormat(mimeType)) return {};
    // As bytes the picture is its PNG under either name: Qt hands its own picture type out as PNG too.
    if (type.id() == QMetaType::QByteArray) return png_;
    const auto image = ImageInput::decode(png_);
    return image ? QVariant(*image) : QVariant();
}

} // namespace vesk
