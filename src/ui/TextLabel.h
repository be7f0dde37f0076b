#pragma once

#include <QFont>
#include <QString>

class QLabel;
class QWidget;

namespace vesk::TextLabel {

// A label that shows its text as written (never as markup) in the window font at this pixel size and weight.
QLabel* make(const QString& text, int pixels, QFont::Weight weight, QWidget* parent);

} // namespace vesk::TextLabel
