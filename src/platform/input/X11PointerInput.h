#pragma once

#include "platform/input/PointerInput.h"

namespace vesk {

class XcbConnection;

// The pointer through xcb: queries for the position and window geometry, and XInput2 raw button presses on
// the root window (every client's clicks, ours included, each once) read on a connection of their own.
class X11PointerInput : public PointerInput {
public:
    explicit X11PointerInput(std::shared_ptr<XcbConnection> connection = {});

    double now() override;
    std::optional<QPointF> position() override;
    std::optional<QRectF> windowFrame(quint32 window, qint64 pid) override;
    std::shared_ptr<void> watchPresses(std::function<void(const PointerPress&)> onPress) override;

    // The press number of an X button after the user's mapping: 1 primary -> 0, 3 secondary -> 1, 2 middle -> 2,
    // 8 (back) and up -> 3 and up; none for the wheel's buttons 4 to 7 and for button 0.
    static std::optional<int> pressButton(int logicalButton);

private:
    XcbConnection& connection();

    std::shared_ptr<XcbConnection> connection_;
};

} // namespace vesk
