#pragma once

#include <QString>

#include <array>
#include <optional>

namespace vesk {

// The pages of the settings sheet, in sidebar order. The raw value is the page's title.
enum class SettingsPage { general, capture, recording, export_, shortcuts };

inline constexpr std::array<SettingsPage, 5> allSettingsPages = {SettingsPage::general, SettingsPage::capture,
                                                                  SettingsPage::recording, SettingsPage::export_,
                                                                  SettingsPage::shortcuts};

// "General", "Screenshots", "Recording", "Export", "Shortcuts".
QString rawValue(SettingsPage page);
// Exactly one of the five titles; none for any other text.
std::optional<SettingsPage> settingsPageFromRawValue(const QString& text);
QString symbol(SettingsPage page);
QString subtitle(SettingsPage page);

} // namespace vesk
