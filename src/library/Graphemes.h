#pragma once

#include <QString>

namespace vesk::Graphemes {

// User-perceived characters (extended grapheme clusters), not bytes or code units.
qsizetype count(const QString& text);
// The first `limit` characters, never splitting one made of several code points.
QString prefix(const QString& text, qsizetype limit);
// The longest start of whole characters that fits `bytes` in UTF-8.
QString utf8Prefix(const QString& text, qsizetype bytes);

} // namespace vesk::Graphemes
