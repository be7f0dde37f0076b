#pragma once

#include <QString>

namespace vesk::Graphemes {

// User-perceived characters (extended grapheme clusters), not bytes or code units.
qsizetype count(const QString& text);
// The first `limit` characters, never splitting one made of several code points.
QString prefix(const QString& text, qsizetype limit);

} // namespace vesk::Graphemes
