#pragma once

#include "library/ImageExportFormat.h"
#include "library/ImageExportScale.h"

#include <QSize>

namespace vesk {

// The choices of one export: the settings give the defaults, the export panel may change them.
struct ImageExportOptions {
    ImageExportFormat format = ImageExportFormat::png;
    ImageExportScale scale = ImageExportScale::full;
    // Meant to lie in 0.1...1.0; the encoder enforces it. Ignored for PNG.
    double jpegQuality = 0.9;

    bool operator==(const ImageExportOptions&) const = default;

    // The pixel size written for an image of this size: each side times the scale factor, rounded with
    // halves away from zero, at least 1.
    QSize dimensions(const QSize& image) const;
};

} // namespace vesk
