#pragma once

#include "ui/ColorScheme.h"

#include <QString>

#include <array>
#include <optional>

namespace vesk {

// The interface appearance the user chose; saved as its text under "interfaceAppearance".
enum class AppAppearance { system, light, dark };

inline constexpr std::array<AppAppearance, 3> allAppAppearances = {AppAppearance::system, AppAppearance::light,
                                                                    AppAppearance::dark};

QString toText(AppAppearance value);
// Exactly "system", "light" or "dark"; none for any other text.
std::optional<AppAppearance> appAppearanceFromText(const QString& text);
// The scheme the choice forces; none for `system`, which follows the desktop.
std::optional<ColorScheme> scheme(AppAppearance value);

} // namespace vesk
