#pragma once

#include "ui/ColorScheme.h"

#include <QColor>
#include <QPalette>

class QWidget;

namespace vesk::Theme {

// The interface colours shared by every window. Colours that differ between the looks take the scheme
// of the window they are drawn in (`schemeOf`).
QColor mint();
QColor ink();
QColor accent(ColorScheme scheme);
QColor surface(ColorScheme scheme);
QColor card(ColorScheme scheme);
QColor canvas(ColorScheme scheme);
QColor border(ColorScheme scheme);
QColor hover(ColorScheme scheme);
// The red of destructive actions, dark enough on the light look and light enough on the dark one to read.
QColor destructive(ColorScheme scheme);
// The platform's named light grey: white level 2/3.
QColor lightGray();

// The colour at the given opacity, whatever opacity it had.
QColor withAlpha(QColor colour, qreal alpha);

// The whole palette of a window in one look, with the accent as its highlight.
QPalette palette(ColorScheme scheme);

// The scheme applied to the widget's window or the window it belongs to; for a widget outside any styled
// window, the scheme of the palette it shows.
ColorScheme schemeOf(const QWidget* widget);
// The scheme a palette shows: dark when its window colour is.
ColorScheme schemeOf(const QPalette& palette);
// Marks a window with its scheme; `AppInterface` does it together with the palette.
void setScheme(QWidget* window, ColorScheme scheme);

} // namespace vesk::Theme
