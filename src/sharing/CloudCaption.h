#pragma once

#include <QString>

class QLabel;
class QWidget;

namespace vesk {

// A small wrapped line of the cloud pages, in the quiet colour of secondary text.
QLabel* cloudCaption(const QString& text, QWidget* parent);

} // namespace vesk
