#pragma once

#include "platform/input/ScrollPoster.h"

#include <memory>

namespace vesk {

class XcbConnection;

// Scroll input through the XTest extension: the pointer moves to the point, a wheel button (4 to 7) is
// pressed and released, with Shift held where the direction says so, and the pointer moves back. XTest reaches X clients only, and only at
// the pointer, in whole notches.
class XTestScrollPoster : public ScrollPoster {
public:
    // The connection to use; DISPLAY's shared one when none is given.
    explicit XTestScrollPoster(std::shared_ptr<XcbConnection> connection = {});

    bool available() override;
    bool scroll(QPoint rootPixel, quint32 window, Direction direction, int notches) override;

private:
    XcbConnection& connection();

    std::shared_ptr<XcbConnection> connection_;
};

} // namespace vesk
