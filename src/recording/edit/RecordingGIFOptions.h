#pragma once

#include <QSizeF>
#include <QString>

#include <array>
#include <cstdint>

namespace vesk {

// The two settings of a GIF export, and the limits a planned GIF must stay within.
struct RecordingGIFOptions {
    static constexpr std::array<std::int64_t, 3> sizes{480, 720, 960};
    static constexpr std::array<std::int64_t, 4> rates{5, 10, 15, 20};

    // Longest side in pixels; one of sizes.
    std::int64_t edge = 960;
    // Frames per second; one of rates.
    std::int64_t fps = 10;

    bool operator==(const RecordingGIFOptions&) const = default;

    // The number of frames of a GIF of length seconds whose frames are drawn at dimensions pixels (shrunk to the
    // edge, never enlarged). Throws VeskError with settingsSentence() for settings off the lists, a length not in
    // (0, 30] or a side that is not positive and finite, and with budgetSentence() beyond 160,000,000 pixels over
    // all frames.
    std::int64_t validate(double length, QSizeF dimensions) const;

    static QString settingsSentence();
    static QString budgetSentence();
};

} // namespace vesk
