#include "capture/CaptureStill.h"

#include "platform/Platform.h"
#include "platform/screen/ScreenCursor.h"
#include "platform/screen/ScreenGrabber.h"
#include "platform/screen/WindowList.h"

namespace vesk {

QImage CaptureStill::capture(const CaptureFilter& filter, const CaptureConfiguration& configuration)
{
    const ScreenDisplay& display = filter.display;
    const QRect source = configuration.sourceRect
                             ? display.nativeRectOf(configuration.sourceRect->translated(display.frame.topLeft()))
                             : display.nativeRect;
    ScreenGrabber& grabber = Platform::screenGrabber();
    QImage image = grabber.grab(source, filter.composition());
    filter.apply(image, source.topLeft(), configuration.backgroundColor.value_or(Qt::black), grabber.composes());
    // The pointer goes over the cleaned picture, as it would over the real desktop.
    if (configuration.showsCursor) {
        if (const auto pointer = Platform::screenCursor().current()) pointer->paint(image, source.topLeft());
    }
    if (configuration.size && *configuration.size != image.size() && !configuration.size->isEmpty()) {
        image = image.scaled(*configuration.size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return image;
}

QImage CaptureStill::screen(const QRect& nativeRect)
{
    ScreenComposition composition;
    for (const ScreenWindow& window : Platform::windowList().windows()) {
        if (window.own) composition.leftOut.insert(window.id);
    }
    return Platform::screenGrabber().grab(nativeRect, composition);
}

} // namespace vesk
