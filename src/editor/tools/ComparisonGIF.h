#pragma once

#include "editor/tools/ComparisonFrames.h"
#include "editor/tools/ComparisonOptions.h"

#include <QByteArray>
#include <QImage>

#include <functional>

namespace vesk {

// Encodes before/after frames as a two-frame GIF that loops forever.
namespace ComparisonGIF {

// The whole GIF file: both frames scaled to the options' size, flattened on white, each shown for the
// options' delay. Any thread. Checks `cancelled` on entry, before each frame and at the end (throwing
// CancellationError); other failures are VeskError sentences.
QByteArray encode(const ComparisonFrames& frames, const ComparisonOptions& options, const std::function<bool()>& cancelled);

// The image drawn over opaque white at its own size.
QImage opaque(const QImage& image);

} // namespace ComparisonGIF

} // namespace vesk
