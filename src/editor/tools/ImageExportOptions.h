#pragma once

#include "editor/tools/ImageExportFormat.h"
#include "editor/tools/ImageExportScale.h"

namespace vesk {

// The presets of the export dialog.
struct ImageExportOptions {
    ImageExportFormat format = ImageExportFormat::png;
    ImageExportScale scale = ImageExportScale::full;
    double jpegQuality = 0.9;

    bool operator==(const ImageExportOptions&) const = default;
};

} // namespace vesk
