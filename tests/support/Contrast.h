#pragma once

#include <QRgb>

namespace vesk::test {

// WCAG relative luminance and contrast ratio (1 to 21) of two opaque colours.
double luminance(QRgb colour);
double contrast(QRgb a, QRgb b);

} // namespace vesk::test
