/*
 * Turns an action into its label by using the enum value as an index, so the table must keep the
 * enum's order. A label too few would still compile and leave a null pointer at the end.
 */
#include "app/CaptureAction.h"

namespace vesk {

QString title(CaptureAction action)
{
    static const std::array<const char*, captureActionCount> titles = {
        "Capture area",
        "Capture window",
        "Capture display",
        "Extract text / QR",
        "Start / stop recording",
        "Scrolling capture",
        "Repeat last area",
        "Record window",
        "Record area",
        "Horizontal scrolling capture",
        "Pause / resume recording",
        "Freeze & capture area",
        "Hide / show pinned screenshots",
        "Unlock all pinned screenshots",
        "All-in-one capture",
    };
    return QString::fromUtf8(titles.at(static_cast<std::size_t>(action)));
}

} // namespace vesk
