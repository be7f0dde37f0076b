#pragma once

#include <QString>

namespace vesk::PlainText {

// Outside text as it is drawn: without the direction controls (BidiControls::removed).
QString shown(const QString& text);
// A tooltip that shows the text exactly as written: Qt would take text that looks like markup as rich text.
QString toolTip(const QString& text);
// A menu item or button label that shows the text exactly as written: Qt would take "&" as a mnemonic marker
// and show the next character underlined instead.
QString label(const QString& text);

} // namespace vesk::PlainText
