#pragma once

#include "platform/input/ScrollPoster.h"

#include <QList>

namespace vesk::test {

// Records the scrolls it is asked for.
class FakeScrollPoster : public ScrollPoster {
public:
    struct Scroll {
        QPoint at;
        quint32 window;
        Direction direction;
        int notches;
        bool operator==(const Scroll&) const = default;
    };

    bool available() override { return canPost; }
    bool scroll(QPoint rootPixel, quint32 window, Direction direction, int notches) override;

    bool canPost = true;
    bool fails = false; // throws a PlatformError
    QList<Scroll> scrolls;
};

} // namespace vesk::test
