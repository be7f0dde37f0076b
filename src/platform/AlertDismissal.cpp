/*
 * Signals at most once, with the flag already set when receivers run.
 */
#include "platform/AlertDismissal.h"

namespace vesk {

void AlertDismissal::dismiss()
{
    if (dismissed_) return;
    dismissed_ = true;
    Q_EMIT dismissed();
}

} // namespace vesk
