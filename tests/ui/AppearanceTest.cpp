// The interface appearance: the stored choice, the desktop's scheme under "system", and the theme colours.
#include "platform/UserDefaults.h"
#include "support/FakeDesktopAppearance.h"
#include "ui/AppAppearance.h"
#include "ui/AppInterface.h"
#include "ui/Brand.h"
#include "ui/Theme.h"

#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

using namespace vesk;

// Checks how the appearance setting is read, stored and turned into colours. A stored text becomes
// one of three values, and "system" carries no scheme of its own, so AppInterface takes the
// desktop's scheme there. AppInterface restyles the windows it was applied to whenever the choice
// or the desktop changes. The tests write to a settings file in a temporary folder and switch a
// fake desktop between light and dark, then read the scheme back from plain widgets.
TEST(AppAppearance, AcceptsExactlyTheThreeTexts)
{
    EXPECT_EQ(appAppearanceFromText(QStringLiteral("system")), AppAppearance::system);
    EXPECT_EQ(appAppearanceFromText(QStringLiteral("light")), AppAppearance::light);
    EXPECT_EQ(appAppearanceFromText(QStringLiteral("dark")), AppAppearance::dark);
    for (const auto* text : {"", "Dark", "dark ", "auto"}) {
        EXPECT_EQ(appAppearanceFromText(QString::fromUtf8(text)), std::nullopt) << text;
    }
    // Every value must survive the way to text and back, or a stored choice would be lost at the
    // next start.
    for (const auto value : allAppAppearances) EXPECT_EQ(appAppearanceFromText(toText(value)), value);
    EXPECT_EQ(scheme(AppAppearance::system), std::nullopt);
}

TEST(Theme, AdaptiveColoursFollowTheScheme)
{
    EXPECT_EQ(Theme::accent(ColorScheme::dark), Brand::mint());
    EXPECT_EQ(Theme::accent(ColorScheme::light), QColor::fromRgbF(0.06f, 0.40f, 0.29f));
    EXPECT_EQ(Theme::canvas(ColorScheme::dark), QColor::fromRgbF(0.10f, 0.10f, 0.10f));
    EXPECT_EQ(Theme::canvas(ColorScheme::light), QColor::fromRgbF(0.91f, 0.91f, 0.91f));
    EXPECT_EQ(Theme::mint(), Theme::mint());
    EXPECT_EQ(Theme::palette(ColorScheme::dark).color(QPalette::Highlight), Brand::mint());
    EXPECT_LT(Theme::palette(ColorScheme::dark).color(QPalette::Window).lightness(),
              Theme::palette(ColorScheme::light).color(QPalette::Window).lightness());
}

TEST(AppInterface, StoredChoiceOrTheDesktopStylesEveryWindow)
{
    QTemporaryDir folder;
    UserDefaults defaults(folder.filePath(QStringLiteral("defaults.json")));
    test::FakeDesktopAppearance desktop;
    AppInterface interface(defaults, desktop);
    QWidget first;
    QWidget second;

    // Nothing stored, an empty text or a wrong case all follow the desktop.
    for (const auto* stored : {"", "Dark"}) {
        // Written straight to the store and not through setAppearance, so appearance() has to cope
        // with texts that it would not write itself.
        UserDefaults::Batch batch;
        batch.setString(QStringLiteral("interfaceAppearance"), QString::fromUtf8(stored));
        defaults.write(batch);
        EXPECT_EQ(interface.appearance(), AppAppearance::system) << stored;
    }
    interface.apply(&first);
    EXPECT_EQ(Theme::schemeOf(&first), ColorScheme::light);

    interface.setAppearance(AppAppearance::dark);
    interface.apply(&second);
    // The first window was applied before the choice changed and is not applied again, so the
    // interface has to remember its windows and restyle them.
    EXPECT_EQ(Theme::schemeOf(&first), ColorScheme::dark);
    EXPECT_EQ(Theme::schemeOf(&second), ColorScheme::dark);
    EXPECT_EQ(first.palette().color(QPalette::Window), Theme::surface(ColorScheme::dark));
    // A second store opened on the same path shows that the choice reached the file and not just
    // the first store's memory.
    EXPECT_EQ(UserDefaults(defaults.path()).string(QStringLiteral("interfaceAppearance")), QStringLiteral("dark"));

    // Back to the system while the desktop is dark, then the desktop turns light.
    desktop.dark = true;
    // The dark field was set directly, so this call has to ask the desktop for its scheme. The
    // later setDark must reach the windows by itself, as nothing else is called after it.
    interface.setAppearance(AppAppearance::system);
    EXPECT_EQ(Theme::schemeOf(&second), ColorScheme::dark);
    desktop.setDark(false);
    EXPECT_EQ(Theme::schemeOf(&first), ColorScheme::light);
    EXPECT_EQ(Theme::schemeOf(&second), ColorScheme::light);

    // A forced choice ignores the desktop.
    interface.setAppearance(AppAppearance::light);
    desktop.setDark(true);
    EXPECT_EQ(Theme::schemeOf(&first), ColorScheme::light);
}
