/*
 * Maps a GIF size to its text, pixel limit and label; the label is built from the other two, so it
 * follows a change to either.
 */
#include "editor/tools/ComparisonSize.h"

#include "library/EnumText.h"

namespace vesk {

namespace {
constexpr std::array<const char*, 3> comparisonSizeNames{"small", "medium", "large"};
}

QString toText(ComparisonSize value)
{
    return enumText(comparisonSizeNames, value);
}

std::optional<ComparisonSize> comparisonSizeFromText(const QString& text)
{
    return enumFromText<ComparisonSize>(comparisonSizeNames, text);
}

int longestSide(ComparisonSize size)
{
    switch (size) {
    case ComparisonSize::small: return 960;
    case ComparisonSize::medium: return 1600;
    case ComparisonSize::large: return 2560;
    }
    // Reached only by a value outside the three cases, which then counts as medium.
    return 1600;
}

QString label(ComparisonSize size)
{
    const QString name = toText(size);
    return name.left(1).toUpper() + name.mid(1) + QStringLiteral(" · up to %1 px").arg(longestSide(size));
}

} // namespace vesk
