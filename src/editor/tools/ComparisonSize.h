#pragma once

#include <QString>

#include <array>
#include <optional>

namespace vesk {

// The output sizes of a before/after GIF, in picker order; its text is the case name.
enum class ComparisonSize { small, medium, large };

inline constexpr std::array<ComparisonSize, 3> allComparisonSizes{ComparisonSize::small, ComparisonSize::medium,
                                                                  ComparisonSize::large};

QString toText(ComparisonSize value);
std::optional<ComparisonSize> comparisonSizeFromText(const QString& text);

// 960, 1600, 2560: the longest side a frame is scaled down to.
int longestSide(ComparisonSize size);
// "Small · up to 960 px" and so on.
QString label(ComparisonSize size);

} // namespace vesk
