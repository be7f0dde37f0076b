#pragma once

#include <QString>

namespace vesk::PlainText {

// A tooltip that shows the text exactly as written: Qt would take text that looks like markup as rich text.
QString toolTip(const QString& text);

} // namespace vesk::PlainText
