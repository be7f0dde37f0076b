/*
 * Converts the appearance choice to and from its stored text through one table of names, and maps
 * it to the scheme it forces.
 */
#include "ui/AppAppearance.h"

#include "library/EnumText.h"

namespace vesk {

namespace {
// In the order of the enum's values: system, light, dark.
constexpr std::array<const char*, 3> appAppearanceNames{"system", "light", "dark"};
}

QString toText(AppAppearance value)
{
    return enumText(appAppearanceNames, value);
}

std::optional<AppAppearance> appAppearanceFromText(const QString& text)
{
    return enumFromText<AppAppearance>(appAppearanceNames, text);
}

std::optional<ColorScheme> scheme(AppAppearance value)
{
    switch (value) {
    case AppAppearance::system: return std::nullopt;
    case AppAppearance::light: return ColorScheme::light;
    case AppAppearance::dark: return ColorScheme::dark;
    }
    // Reached only by a value that is none of the three enumerators.
    return std::nullopt;
}

} // namespace vesk
