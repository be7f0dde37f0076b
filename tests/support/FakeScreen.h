#pragma once

#include "platform/screen/ScreenCursor.h"
#include "platform/screen/ScreenGrabber.h"
#include "platform/screen/WindowList.h"

#include <QColor>

#include <functional>
#include <optional>

namespace vesk::test {

// Windows set by the test.
class FakeWindowList : public WindowList {
public:
    QList<ScreenWindow> windows() override { return list; }
    QList<ScreenWindow> list;
};

// Paints every grab in one colour, recording what was asked; `onGrab` runs before each grab.
class FakeScreenGrabber : public ScreenGrabber {
public:
    QImage grab(const QRect& nativeRect) override;
    QImage grabWindow(quint32 window) override;
    std::unique_ptr<FrameStream> stream(const QRect& nativeRect, double framesPerSecond, bool cursor) override;

    QColor colour = Qt::darkGray;
    QList<QRect> grabs;
    std::function<void()> onGrab;
};

// A fixed pointer, or none.
class FakeScreenCursor : public ScreenCursor {
public:
    std::optional<CursorImage> current() override { return pointer; }
    std::optional<CursorImage> pointer;
};

} // namespace vesk::test
