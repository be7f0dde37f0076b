#include "editor/tools/OverlayImages.h"

#include <QBuffer>
#include <QImageReader>

namespace vesk {

std::optional<QImage> OverlayImages::decode(const OverlayAsset& asset)
{
    if (asset.width < 1 || asset.width > 32000 || asset.height < 1 || asset.height > 32000) return std::nullopt;
    if (asset.width * asset.height > 16'000'000 || asset.png.size() > 67'108'864) return std::nullopt;
    QBuffer buffer;
    buffer.setData(asset.png);
    if (!buffer.open(QIODevice::ReadOnly)) return std::nullopt;
    QImageReader reader(&buffer);
    // The size is checked before any pixel is decoded.
    const QSize stored(int(asset.width), int(asset.height));
    if (reader.size() != stored) return std::nullopt;
    QImage picture = reader.read();
    if (picture.isNull() || picture.size() != stored) return std::nullopt;
    return picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace vesk
