/*
 * Gives the fully opaque brand colour from floating-point channel values.
 */
#include "app/Brand.h"

namespace vesk::Brand {

QColor mint()
{
    return QColor::fromRgbF(0.48f, 0.94f, 0.74f, 1.0f);
}

} // namespace vesk::Brand
