#include "capture/scrolling/ScrollingCapture.h"

namespace vesk {

ScrollingCapture& ScrollingCapture::shared()
{
    static auto* instance = new ScrollingCapture;
    return *instance;
}

bool ScrollingCapture::start(ScrollAxis axis, bool automatic)
{
    Q_EMIT startRequested(axis, automatic);
    return false;
}

void ScrollingCapture::finish(bool save)
{
    Q_EMIT finishRequested(save);
}

} // namespace vesk
