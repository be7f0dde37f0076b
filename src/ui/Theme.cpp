/*
 * Supplies the interface colours for a colour scheme and works out which scheme a widget is shown
 * in. Colours with a light and a dark value choose between them through adaptive(), and palette()
 * assembles the palette roles from the same functions. setScheme() leaves a property on a window,
 * which schemeOf() finds again by walking up from a widget, with the palette's brightness as its
 * last resort.
 */
#include "ui/Theme.h"

#include "ui/Brand.h"

#include <QWidget>

namespace vesk::Theme {

namespace {

const char* const schemeProperty = "veskColorScheme";

QColor adaptive(const QColor& light, const QColor& dark, ColorScheme scheme)
{
    return scheme == ColorScheme::dark ? dark : light;
}

QColor foreground(ColorScheme scheme)
{
    return adaptive(QColor(0x1d, 0x1d, 0x1f), QColor(0xf2, 0xf2, 0xf4), scheme);
}

} // namespace

QColor mint()
{
    return Brand::mint();
}

QColor ink()
{
    return Brand::ink();
}

QColor accent(ColorScheme scheme)
{
    return adaptive(QColor::fromRgbF(0.06f, 0.40f, 0.29f, 1.0f), Brand::mint(), scheme);
}

QColor surface(ColorScheme scheme)
{
    return adaptive(QColor(0xec, 0xec, 0xec), QColor(0x1e, 0x1e, 0x1e), scheme);
}

QColor card(ColorScheme scheme)
{
    return adaptive(QColor(0xff, 0xff, 0xff), QColor(0x2a, 0x2a, 0x2a), scheme);
}

QColor canvas(ColorScheme scheme)
{
    return adaptive(QColor::fromRgbF(0.91f, 0.91f, 0.91f, 1.0f), QColor::fromRgbF(0.10f, 0.10f, 0.10f, 1.0f), scheme);
}

QColor border(ColorScheme scheme)
{
    // One opacity serves both looks because the foreground itself switches. Over a card, the red
    // channel goes from 255 to about 235 in the light look and from 42 to 60 in the dark one.
    return withAlpha(foreground(scheme), 0.09);
}

QColor hover(ColorScheme scheme)
{
    return withAlpha(foreground(scheme), 0.045);
}

QColor destructive(ColorScheme scheme)
{
    return adaptive(QColor(0xc5, 0x00, 0x1a), QColor(0xff, 0x69, 0x61), scheme);
}

QColor lightGray()
{
    return QColor::fromRgbF(2.0f / 3.0f, 2.0f / 3.0f, 2.0f / 3.0f, 1.0f);
}

QPalette palette(ColorScheme scheme)
{
    const QColor text = foreground(scheme);
    QPalette result;
    result.setColor(QPalette::Window, surface(scheme));
    result.setColor(QPalette::WindowText, text);
    result.setColor(QPalette::Base, card(scheme));
    result.setColor(QPalette::AlternateBase, adaptive(QColor(0xf5, 0xf5, 0xf5), QColor(0x32, 0x32, 0x32), scheme));
    result.setColor(QPalette::Text, text);
    result.setColor(QPalette::Button, adaptive(QColor(0xf6, 0xf6, 0xf6), QColor(0x36, 0x36, 0x38), scheme));
    result.setColor(QPalette::ButtonText, text);
    result.setColor(QPalette::ToolTipBase, card(scheme));
    result.setColor(QPalette::ToolTipText, text);
    // Secondary text: as faint as it can be while it still reads at 4.5:1 on the surface and on cards.
    result.setColor(QPalette::PlaceholderText, withAlpha(text, 0.72));
    result.setColor(QPalette::Highlight, accent(scheme));
    // Goes with accent(), the highlight behind it: white on the deep green of the light look, ink
    // on the mint of the dark one. Change them together.
    result.setColor(QPalette::HighlightedText, adaptive(Qt::white, Brand::ink(), scheme));
    result.setColor(QPalette::Link, accent(scheme));
    result.setColor(QPalette::BrightText, QColor::fromRgbF(1.0f, 0.23f, 0.19f, 1.0f));
    result.setColor(QPalette::Light, adaptive(Qt::white, QColor(0x4a, 0x4a, 0x4c), scheme));
    result.setColor(QPalette::Midlight, adaptive(QColor(0xe3, 0xe3, 0xe3), QColor(0x3a, 0x3a, 0x3c), scheme));
    result.setColor(QPalette::Mid, adaptive(QColor(0xb8, 0xb8, 0xb8), QColor(0x28, 0x28, 0x2a), scheme));
    result.setColor(QPalette::Dark, adaptive(QColor(0x9f, 0x9f, 0x9f), QColor(0x18, 0x18, 0x1a), scheme));
    result.setColor(QPalette::Shadow, QColor(0, 0, 0, 0x60));
    // The calls above set their role for every colour group, so the disabled text must come after
    // them; the other way round, they would put it back to full strength.
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        result.setColor(QPalette::Disabled, role, withAlpha(text, 0.4));
    }
    return result;
}

QColor withAlpha(QColor colour, qreal alpha)
{
    colour.setAlphaF(static_cast<float>(alpha));
    return colour;
}

// The nearest marked window wins. For a widget in an unmarked dialog whose parent sits in a window
// marked dark, the walk passes the dialog and returns dark. It ends at a window without a parent.
ColorScheme schemeOf(const QWidget* widget)
{
    if (!widget) return ColorScheme::light;
    // A dialog or popup takes the look of the window it belongs to.
    for (const QWidget* window = widget->window(); window;
         window = window->parentWidget() ? window->parentWidget()->window() : nullptr) {
        const QVariant scheme = window->property(schemeProperty);
        // A property that is set ends the search whatever it holds; a value other than "dark"
        // counts as light.
        if (scheme.isValid()) return scheme.toString() == QLatin1String("dark") ? ColorScheme::dark : ColorScheme::light;
    }
    // A widget not yet in a styled window shows the application's palette, which follows the current look.
    return schemeOf(widget->palette());
}

ColorScheme schemeOf(const QPalette& palette)
{
    // The two surface colours lie well apart from the limit: 0x1e has a lightness of about 0.12
    // and 0xec about 0.93.
    return palette.color(QPalette::Window).lightnessF() < 0.5 ? ColorScheme::dark : ColorScheme::light;
}

void setScheme(QWidget* window, ColorScheme scheme)
{
    // Stored as text because schemeOf() compares it with "dark"; both places must agree.
    window->setProperty(schemeProperty,
                        scheme == ColorScheme::dark ? QStringLiteral("dark") : QStringLiteral("light"));
}

} // namespace vesk::Theme
