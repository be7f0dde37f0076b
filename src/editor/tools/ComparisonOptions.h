#pragma once

#include "editor/tools/ComparisonSize.h"

#include <QSize>

namespace vesk {

// How a before/after GIF is written: its size and how long each frame shows.
struct ComparisonOptions {
    ComparisonSize size = ComparisonSize::medium;
    // The sheet keeps it in 0.25...3.0; any value is accepted here and `frameDelay` tames it.
    double secondsPerFrame = 1.0;

    bool operator==(const ComparisonOptions&) const = default;

    // Seconds each frame shows: 1.0 for no number, at least 0.25, at most 3.0, kept to hundredths.
    double frameDelay() const;
    // The size a frame of this size goes into the GIF at: scaled down (never up) so its longer side fits
    // the chosen size, each side rounded with halves away from zero and at least 1.
    QSize dimensions(const QSize& frame) const;
};

} // namespace vesk
