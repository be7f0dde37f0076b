#pragma once

#include <QString>

namespace vesk::test {

// What `ffmpeg -v error` says while decoding every stream of the whole file: empty for a sound file. Frames
// keep the file's own times: a recording's pictures come when the screen gave them, and two of them within one
// nominal frame would otherwise be reported as clashing on the nominal grid.
QString decodeErrors(const QString& path);
// The same as a plain `ffmpeg -i <file> -f null -` says it: frames timed on the rate ffmpeg guesses from the
// file's first pictures, as a user's conversion of the file would time them.
QString decodeErrorsAtGuessedRate(const QString& path);

} // namespace vesk::test
