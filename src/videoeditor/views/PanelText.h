#pragma once

#include <QFont>
#include <QString>

class QLabel;
class QWidget;

namespace vesk::PanelText {

enum class Tone { primary, secondary };

// A line of the recording editor's panels: plain text at a pixel size, wrapped when asked.
QLabel* label(const QString& text, int pixelSize, QWidget* parent, Tone tone = Tone::primary,
              QFont::Weight weight = QFont::Normal, bool wrap = false);

// The value with exactly two decimals in the current locale, then the unit: "2.00×", "0.35 s".
QString decimal(double value, const QString& unit);

} // namespace vesk::PanelText
