#pragma once

#include "editor/tools/HighlightLine.h"

#include <QList>
#include <QSizeF>

namespace vesk {

// The detected text lines of one analysed image, top to bottom; `limited` when detection stopped early.
struct HighlightMap {
    QSizeF size;
    QList<HighlightLine> lines;
    bool limited = false;
};

} // namespace vesk
