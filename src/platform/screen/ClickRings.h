#pragma once

#include "platform/input/PointerPress.h"

#include <QImage>
#include <QPoint>

#include <deque>
#include <mutex>
#include <optional>

namespace vesk {

// The rings of recent clicks on recorded pictures. A ring lives for `seconds` of picture time from the first
// picture taken at or after its click, so a click during a stretch of late or missed pictures still shows,
// whole, once pictures come again. Presses come from any thread; pictures are drawn in the order they were taken.
class ClickRings {
public:
    // How long the ring of a click stays on the pictures.
    static constexpr double seconds = 0.4;

    void add(const PointerPress& press);
    // Draws the rings of a picture taken at `hostSeconds` whose top-left corner is `origin` on the screen.
    void draw(QImage& picture, QPoint origin, double hostSeconds);

private:
    struct Ring {
        PointerPress press;
        std::optional<double> firstShown;
    };
    std::mutex lock_;
    std::deque<Ring> rings_;
};

} // namespace vesk
