/*
 * Keeps a list of windows and gives them the palette of the current scheme. The scheme is worked
 * out afresh on each request: this run's choice comes first, then the stored text, then the
 * desktop's preference. apply() adds a window to the list, and both setAppearance() and the
 * desktop's change signal go through restyle() to reach the listed ones.
 */
#include "ui/AppInterface.h"

#include "platform/DesktopAppearance.h"
#include "platform/Platform.h"
#include "platform/UserDefaults.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QWidget>

namespace vesk {

namespace {

const QString appearanceKey = QStringLiteral("interfaceAppearance");

} // namespace

AppInterface::AppInterface(UserDefaults& defaults, DesktopAppearance& desktop)
    : defaults_(defaults)
    , desktop_(desktop)
{
    connect(&desktop_, &DesktopAppearance::changed, this, &AppInterface::restyle);
}

AppInterface& AppInterface::shared()
{
    static auto* instance = new AppInterface(UserDefaults::standard(), Platform::desktopAppearance());
    return *instance;
}

AppAppearance AppInterface::appearance() const
{
    if (chosen_) return *chosen_;
    const auto stored = defaults_.string(appearanceKey);
    return stored ? appAppearanceFromText(*stored).value_or(AppAppearance::system) : AppAppearance::system;
}

void AppInterface::setAppearance(AppAppearance appearance)
{
    // Set before restyle(), which reads the choice back through appearance(). Writing comes last,
    // so a failed write leaves the new look in place.
    chosen_ = appearance;
    restyle();
    UserDefaults::Batch batch;
    batch.setString(appearanceKey, toText(appearance));
    defaults_.write(batch);
}

ColorScheme AppInterface::scheme() const
{
    // The qualified name is needed because this method hides the free function.
    return vesk::scheme(appearance()).value_or(desktop_.prefersDark() ? ColorScheme::dark : ColorScheme::light);
}

void AppInterface::apply(QWidget* window)
{
    // A QPointer turns null when its window is destroyed; those entries go first. Applying twice
    // lists a window once but styles it again.
    windows_.removeAll(nullptr);
    if (!windows_.contains(window)) windows_.append(window);
    style(window, scheme());
}

void AppInterface::applyToApplication()
{
    QApplication::setPalette(Theme::palette(scheme()));
}

void AppInterface::restyle()
{
    windows_.removeAll(nullptr);
    const auto current = scheme();
    for (const auto& window : std::as_const(windows_)) style(window, current);
}

void AppInterface::style(QWidget* window, ColorScheme scheme)
{
    // Alerts and menus open without a window of their own, so the application takes the same palette.
    QApplication::setPalette(Theme::palette(scheme));
    Theme::setScheme(window, scheme);
    window->setPalette(Theme::palette(scheme));
}

} // namespace vesk
