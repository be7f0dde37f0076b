#pragma once

#include "editor/tools/OverlayAsset.h"

#include <QImage>

namespace vesk {

// A picture made ready to embed: its asset, the decoded picture of the asset's size, and whether it was
// scaled down.
struct PreparedOverlay {
    OverlayAsset asset;
    QImage image;
    bool resized = false;
};

} // namespace vesk
