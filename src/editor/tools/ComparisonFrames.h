#pragma once

#include <QImage>

namespace vesk {

// The two pictures of a before/after GIF: the same size, at most 2560 pixels a side.
class ComparisonFrames {
public:
    static constexpr int maximumSide = 2560;

    // Throws "Comparison frames must have matching sizes up to 2,560 pixels." otherwise.
    ComparisonFrames(QImage before, QImage after);

    const QImage& before() const { return before_; }
    const QImage& after() const { return after_; }

private:
    QImage before_;
    QImage after_;
};

} // namespace vesk
