#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QStringList>

class QWidget;

namespace vesk::Symbols {

// A symbol by its name ("pause.fill", "xmark.circle", ...): the icon theme's counterpart when the theme has
// one, else the drawing bundled with Vesk. It takes the text colour of the current look, dimmed when disabled.
QIcon icon(const QString& name);
// The same symbol in the red of destructive actions.
QIcon destructiveIcon(const QString& name);

// The symbol in one colour, size × size device-independent pixels.
QPixmap pixmap(const QString& name, int size, const QColor& colour, qreal devicePixelRatio = 1);

// Every symbol name Vesk knows.
QStringList known();

// Whether Vesk bundles a drawing of the symbol, so it shows without any icon theme.
bool bundled(const QString& name);

// Puts the symbol on a button (its icon) or a label (its picture, in the label's text colour) and names it
// in the widget's "vesk.symbol" property, which tests and the widget dump read.
void apply(QWidget* widget, const QString& name, int size = 16);

} // namespace vesk::Symbols
