#pragma once

#include "capture/scrolling/ScrollAxis.h"

#include <QImage>

#include <cstdint>
#include <optional>
#include <vector>

namespace vesk {

// Measures how far the content of a scrolling region moved between two frames along the axis. Every line is
// cut into cells that are compared pixel for pixel over the whole overlap, so lines that differ only in a
// digit (logs, terminals, tables) are told apart; the shift the pixels agree with wins, and a true tie or a
// weak match gives no answer rather than a guess.
namespace ScrollMatcher {

// A grey summary of one frame: `length` lines along the axis (line 0 is the top row, or the left column),
// each `samples` grey levels across it, line-major.
struct Fingerprint {
    static constexpr int samples = 64;

    // The frame with a margin of 1/25 trimmed on both sides across the axis, one line per pixel along it.
    // None when the frame or the trimmed part is empty.
    static std::optional<Fingerprint> make(const QImage& frame, ScrollAxis axis);

    std::vector<std::uint8_t> values;
    int length = 0;
};

// Lines at the start and at the end along the axis that two frames of the same size show exactly alike: a
// frame, a border, a fixed header or footer, or a scroll bar that stays put while the content between moves.
// Whole frames alike give the whole length as `leading`.
struct FixedBands {
    int leading = 0;
    int trailing = 0;
    bool operator==(const FixedBands&) const = default;
};
FixedBands fixedBands(const QImage& previous, const QImage& next, ScrollAxis axis);

// Whether every line along the axis is the same (the view's background alone, past a document's end): no
// shift can be told from such a frame, and it shows nothing a joined capture could miss.
bool featureless(const QImage& frame, ScrollAxis axis);

// The part of the frame between the bands, sharing the frame's pixels.
QImage movingPart(const QImage& frame, ScrollAxis axis, const FixedBands& bands);

// How many pixels `next` was scrolled forward from `previous`: its content moved that far toward the
// start of the axis. 0 when nothing moved; none for frames of different sizes, frames too small to
// judge (under 40 pixels across or 80 along the axis), a weak match, or a shift that the lines which stayed in
// place from the start deny (a view that finished redrawing its lower lines). When a repeating layout (identical
// or blank lines) lets several shifts agree equally, the one nearest `tie` is taken (the shift expected
// from the last step); none without it, or when two lie equally near.
std::optional<int> displacement(const QImage& previous, const QImage& next, ScrollAxis axis,
                                std::optional<int> tie = {});

// Whether every line the two frames share when `next` is `moved` pixels further on shows the same content.
// A displacement is found on the overlap as a whole, so a frame taken while the view redrew (a band still
// showing what was there before) can still match; this finds the band.
bool agrees(const QImage& previous, const QImage& next, ScrollAxis axis, int moved);

} // namespace ScrollMatcher

} // namespace vesk
