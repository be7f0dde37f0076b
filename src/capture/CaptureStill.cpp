#include "capture/CaptureStill.h"

#include "library/SerialWorker.h"
#include "platform/Platform.h"
#include "platform/screen/ScreenCursor.h"
#include "platform/screen/ScreenGrabber.h"
#include "platform/screen/WindowList.h"

#include <QCoreApplication>

#include <optional>

namespace vesk {

namespace {

// Kept for the process; the application waits for a still under way before it tears down what it uses.
SerialWorker& stillThread()
{
    static auto* worker = [] {
        auto* created = new SerialWorker;
        qAddPostRoutine([] { stillThread().waitForDone(); });
        return created;
    }();
    return *worker;
}

// The pointer as it is now, for a still that shows it.
std::optional<CursorImage> pointerOf(ScreenCursor* cursor)
{
    return cursor ? cursor->current() : std::nullopt;
}

} // namespace

QCoro::Task<QImage> CaptureStill::capture(CaptureFilter filter, CaptureConfiguration configuration)
{
    // The services are looked up here, on the main thread, where tests and start-up install them.
    ScreenGrabber& grabber = Platform::screenGrabber();
    ScreenCursor* cursor = configuration.showsCursor ? &Platform::screenCursor() : nullptr;
    auto work = [&grabber, cursor, filter = std::move(filter), configuration] {
        const ScreenDisplay& display = filter.display;
        const QRect source = configuration.sourceRect
                                 ? display.nativeRectOf(configuration.sourceRect->translated(display.frame.topLeft()))
                                 : display.nativeRect;
        QImage image = grabber.grab(source, filter.composition());
        filter.apply(image, source.topLeft(), configuration.backgroundColor.value_or(Qt::black), grabber.composes());
        // The pointer goes over the cleaned picture, as it would over the real desktop.
        if (const auto pointer = pointerOf(cursor)) pointer->paint(image, source.topLeft());
        if (configuration.size && *configuration.size != image.size() && !configuration.size->isEmpty()) {
            image = image.scaled(*configuration.size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
        return image;
    };
    return stillThread().run(std::move(work));
}

QCoro::Task<QImage> CaptureStill::window(ScreenWindow window, bool showsCursor)
{
    ScreenGrabber& grabber = Platform::screenGrabber();
    ScreenCursor* cursor = showsCursor ? &Platform::screenCursor() : nullptr;
    auto work = [&grabber, cursor, id = window.id, origin = window.clientRect.topLeft()] {
        QImage image = grabber.grabWindow(id);
        if (const auto pointer = pointerOf(cursor)) pointer->paint(image, origin);
        return image;
    };
    return stillThread().run(std::move(work));
}

QCoro::Task<QImage> CaptureStill::screen(QRect nativeRect)
{
    ScreenGrabber& grabber = Platform::screenGrabber();
    ScreenComposition composition;
    for (const ScreenWindow& window : Platform::windowList().windows()) {
        if (window.own) composition.leftOut.insert(window.id);
    }
    return stillThread().run([&grabber, nativeRect, composition = std::move(composition)] {
        return grabber.grab(nativeRect, composition);
    });
}

} // namespace vesk
