/*
 * Checks a GIF's settings, length and picture size before calculating with them, then returns its
 * frame count if the pixels of all frames together stay within the budget.
 */
#include "recording/edit/RecordingGIFOptions.h"

#include "library/VeskError.h"

#include <algorithm>
#include <cmath>

namespace vesk {

namespace {

constexpr double gifLongestLength = 30;
constexpr double gifPixelBudget = 160'000'000;

template<std::size_t N>
bool listedValue(const std::array<std::int64_t, N>& values, std::int64_t value)
{
    return std::find(values.begin(), values.end(), value) != values.end();
}

} // namespace

std::int64_t RecordingGIFOptions::validate(double length, QSizeF dimensions) const
{
    const double width = dimensions.width();
    const double height = dimensions.height();
    if (!listedValue(sizes, edge) || !listedValue(rates, fps) || !std::isfinite(length) || !(length > 0)
        || length > gifLongestLength || !std::isfinite(width) || !std::isfinite(height) || !(width > 0)
        || !(height > 0)) {
        throw VeskError(settingsSentence());
    }
    // A frame-snapped length times the rate often lands a hair above a whole number; that hair is no frame.
    auto frames = static_cast<std::int64_t>(std::ceil(length * double(fps) - 1e-9));
    // A length so tiny that the subtraction above takes it to zero or below still gets one frame.
    frames = std::max<std::int64_t>(frames, 1);
    const double scale = std::min(double(edge) / std::max(width, height), 1.0);
    // For 1920×1080 at edge 960, a frame counts 960×540 = 518,400 pixels. Over 30 s, 10 fps makes
    // 300 frames and 155,520,000 pixels, which passes; 15 fps makes 450 frames and 233,280,000,
    // which throws.
    if (std::ceil(height * scale) * std::ceil(width * scale) * double(frames) > gifPixelBudget) {
        throw VeskError(budgetSentence());
    }
    return frames;
}

QString RecordingGIFOptions::settingsSentence()
{
    return QStringLiteral("Select up to 30 seconds and choose a GIF size and frame rate.");
}

QString RecordingGIFOptions::budgetSentence()
{
    return QStringLiteral("For this GIF, shorten the selection or choose a smaller size or frame rate.");
}

} // namespace vesk
