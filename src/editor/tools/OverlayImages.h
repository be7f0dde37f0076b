#pragma once

#include "editor/tools/OverlayAsset.h"

#include <QImage>

#include <optional>

namespace vesk {

// The pictures of image marks.
class OverlayImages {
public:
    // The picture of an overlay: none unless its stored size is 1...32,000 a side and at most 16,000,000
    // pixels, its PNG is at most 64 MiB and decodes to exactly that size.
    static std::optional<QImage> decode(const OverlayAsset& asset);
};

} // namespace vesk
