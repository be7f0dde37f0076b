#pragma once

#include <QString>

class QLabel;
class QWidget;

namespace vesk::InspectorParts {

// A fixed text in the secondary colour, at the given pixel size (0 keeps the font's size).
QLabel* secondaryText(const QString& text, int pixelSize, QWidget* parent);

// A secondary text wrapped onto as many lines as it needs.
QLabel* note(const QString& text, int pixelSize, QWidget* parent);

} // namespace vesk::InspectorParts
