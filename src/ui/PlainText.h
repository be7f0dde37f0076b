#pragma once

#include <QString>

namespace vesk::PlainText {

// Outside text as it is drawn: without the characters that set the direction of what follows them
// (embeddings, overrides, isolates, U+202A-U+202E and U+2066-U+2069), which would reorder the rest of the
// text, a file name's extension or the sentence around it. Every other character stays.
QString shown(const QString& text);
// A tooltip that shows the text exactly as written: Qt would take text that looks like markup as rich text.
QString toolTip(const QString& text);
// A menu item or button label that shows the text exactly as written: Qt would take "&" as a mnemonic marker
// and show the next character underlined instead.
QString label(const QString& text);

} // namespace vesk::PlainText
