/*
 * Turns the appearance setting into text and back, and into the colour scheme it fixes, if any.
 */
#include "app/AppAppearance.h"

namespace vesk {

QString toText(AppAppearance value)
{
    switch (value) {
    case AppAppearance::system: return QStringLiteral("system");
    case AppAppearance::light: return QStringLiteral("light");
    case AppAppearance::dark: return QStringLiteral("dark");
    }
    return {};
}

std::optional<AppAppearance> appAppearanceFromText(const QString& text)
{
    // Searching through toText keeps both directions in step; the match is exact, so "Dark" gives
    // nullopt.
    for (const auto value : allAppAppearances) {
        if (toText(value) == text) return value;
    }
    return std::nullopt;
}

std::optional<ColorScheme> scheme(AppAppearance value)
{
    switch (value) {
    // Here nullopt is a valid answer, no fixed scheme, not a failure.
    case AppAppearance::system: return std::nullopt;
    case AppAppearance::light: return ColorScheme::light;
    case AppAppearance::dark: return ColorScheme::dark;
    }
    return std::nullopt;
}

} // namespace vesk
