/*
 * Maps each settings page to its title, symbol name and subtitle, and a title back to its page.
 * The two arrays are read by the page's value, so their entries must keep the order of the
 * enumerators.
 */
#include "windows/SettingsPage.h"

#include "library/EnumText.h"

namespace vesk {

namespace {
// These titles double as raw values, so rewording one changes what settingsPageFromRawValue
// accepts: capture is "Screenshots", not "capture".
constexpr std::array<const char*, 5> settingsPageTitles{"General", "Screenshots", "Recording", "Export", "Shortcuts"};
constexpr std::array<const char*, 5> settingsPageSymbols{"slider.horizontal.3", "viewfinder", "video",
                                                         "square.and.arrow.up", "keyboard"};
} // namespace

QString rawValue(SettingsPage page)
{
    return enumText(settingsPageTitles, page);
}

std::optional<SettingsPage> settingsPageFromRawValue(const QString& text)
{
    return enumFromText<SettingsPage>(settingsPageTitles, text);
}

QString symbol(SettingsPage page)
{
    return enumText(settingsPageSymbols, page);
}

QString subtitle(SettingsPage page)
{
    switch (page) {
    case SettingsPage::general: return QStringLiteral("Make Vesk feel at home on your computer.");
    case SettingsPage::capture: return QStringLiteral("Set up your screenshots and their backgrounds.");
    case SettingsPage::recording: return QStringLiteral("Choose what your screen recordings include.");
    case SettingsPage::export_: return QStringLiteral("Set your preferred image format and size.");
    case SettingsPage::shortcuts: return QStringLiteral("Get to your favorite tools from any app.");
    }
    // Reached for a value outside the enumerators, which gets a null string.
    return {};
}

} // namespace vesk
