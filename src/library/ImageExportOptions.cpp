/*
 * Computes the pixel size of an export: 3 × 1 at a quarter gives 0.75 and 0.25, so 1 × 1.
 */
#include "library/ImageExportOptions.h"

#include <algorithm>
#include <cmath>

namespace vesk {

QSize ImageExportOptions::dimensions(const QSize& image) const
{
    const double f = scaleFactor(scale);
    return QSize(std::max(1, int(std::round(f * image.width()))), std::max(1, int(std::round(f * image.height()))));
}

} // namespace vesk
