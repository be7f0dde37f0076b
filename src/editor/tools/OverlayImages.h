#pragma once

#include "editor/tools/OverlayAsset.h"
#include "editor/tools/OverlayInput.h"
#include "editor/tools/PreparedOverlay.h"

#include <QImage>

#include <functional>
#include <optional>

class QMimeData;

namespace vesk {

// The pictures of image marks.
class OverlayImages {
public:
    static constexpr qint64 byteLimit = 67'108'864;
    static constexpr qint64 pixelLimit = 16'000'000;

    // The one picture on a clipboard or drop: exactly one local file, else PNG data, else TIFF data; none
    // when there is no picture or there are several files.
    static std::optional<OverlayInput> pasteboardInput(const QMimeData& pasteboard);
    // Reads and validates the picture, decodes it upright at its embedded size, and encodes it as the PNG of
    // a new asset. Safe off the main thread; checks `cancelled` at its start and before encoding (throwing
    // CancellationError). Throws a VeskError sentence when the picture cannot be used, and the platform's
    // error when a file cannot be read.
    static PreparedOverlay prepare(const OverlayInput& input, const std::function<bool()>& cancelled);
    // The size a picture of this upright size is embedded at: itself, or scaled down (aspect kept) to at most
    // 16,000,000 pixels and 32,000 on its longer side.
    static QSize embeddedSize(const QSize& upright);
    // The picture of an overlay: none unless its stored size is 1...32,000 a side and at most 16,000,000
    // pixels, its PNG is at most 64 MiB and decodes to exactly that size.
    static std::optional<QImage> decode(const OverlayAsset& asset);
};

} // namespace vesk
