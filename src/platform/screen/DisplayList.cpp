/*
 * Hands what monitors() returns straight to the arrangement, keeping no copy here.
 */
#include "platform/screen/DisplayList.h"

namespace vesk {

QList<ScreenDisplay> DisplayList::displays()
{
    return ScreenDisplay::arrange(monitors());
}

} // namespace vesk
