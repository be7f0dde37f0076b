#pragma once

#include <QString>

namespace vesk::BidiControls {

// The text without the characters that set the direction of what follows them (embeddings, overrides,
// isolates, U+202A-U+202E and U+2066-U+2069), which would reorder the rest of the text, a file name's
// extension or the sentence around it. Every other character stays.
QString removed(const QString& text);

} // namespace vesk::BidiControls
