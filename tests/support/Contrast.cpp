/*
 * Turns colours into relative luminance and compares two of them.
 */
#include "support/Contrast.h"

#include <algorithm>
#include <cmath>

namespace vesk::test {

double luminance(QRgb colour)
{
    const auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(colour)) + 0.7152 * channel(qGreen(colour)) + 0.0722 * channel(qBlue(colour));
}

double contrast(QRgb a, QRgb b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    // Black on white gives 1.05 / 0.05 = 21 and equal colours give 1; the order of arguments does
    // not matter.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace vesk::test
