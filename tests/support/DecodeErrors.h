#pragma once

#include <QString>

namespace vesk::test {

// What `ffmpeg -v error` says while decoding every stream of the whole file: empty for a sound file. Frames
// keep the file's own times: a recording's pictures come when the screen gave them, and two of them within one
// nominal frame would otherwise be reported as clashing on the nominal grid.
QString decodeErrors(const QString& path);

} // namespace vesk::test
