#pragma once

#include "platform/screen/ScreenCursor.h"
#include "platform/screen/ScreenGrabber.h"
#include "platform/screen/WindowList.h"

#include <QColor>

#include <functional>
#include <optional>

namespace vesk::test {

// A process id no process has, above the highest the kernel gives (2^22): a window of it (or of the ids after
// it) is always another program's, however the machine numbers this test's own process.
constexpr qint64 otherProcess = 4'200'000;

// Windows set by the test.
class FakeWindowList : public WindowList {
public:
    QList<ScreenWindow> windows() override { return list; }
    QList<ScreenWindow> list;
};

// Paints every grab in one colour, recording what was asked; `onGrab` runs before each grab.
class FakeScreenGrabber : public ScreenGrabber {
public:
    bool composes() override { return composed; }
    QImage grab(const QRect& nativeRect, const ScreenComposition& composition) override;
    QImage grabWindow(quint32 window) override;
    std::unique_ptr<FrameStream> stream(const QRect& nativeRect, double framesPerSecond, bool cursor) override;

    QColor colour = Qt::darkGray;
    std::function<QImage(const QRect&)> picture; // when set, what a grab shows in place of `colour`
    bool composed = false;
    QList<QRect> grabs;
    QList<ScreenComposition> compositions;
    std::function<void()> onGrab;
};

// A fixed pointer, or none.
class FakeScreenCursor : public ScreenCursor {
public:
    std::optional<CursorImage> current() override { return pointer; }
    std::optional<CursorImage> pointer;
};

} // namespace vesk::test
