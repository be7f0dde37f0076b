#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QWidget;

namespace vesk::VideoEditorStyle {

// The system font at a pixel size, as the recording editor's rows use it.
QFont font(int pixelSize, QFont::Weight weight = QFont::Normal);
// The same size in the monospaced face, for times and digits that should not jiggle.
QFont monospaced(int pixelSize, QFont::Weight weight = QFont::Normal);

// The quieter text colours, taken from the palette the widget inherits.
QColor secondary(const QWidget* widget);
QColor tertiary(const QWidget* widget);
// The platform's red, for sentences about something that went wrong.
QColor red();

// A colour as a style sheet writes it, alpha included.
QString sheetColour(const QColor& colour);

// Shows the widget's text in the secondary colour; follows palette changes.
void secondaryText(QWidget* widget);
// Shows the widget's text in the tertiary colour; call again when the palette changes.
void tertiaryText(QWidget* widget);

} // namespace vesk::VideoEditorStyle
