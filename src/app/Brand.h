#pragma once

#include <QColor>

namespace vesk::Brand {

// The brand mint: sRGB 0.48, 0.94, 0.74.
QColor mint();

} // namespace vesk::Brand
