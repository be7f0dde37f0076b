#pragma once

#include <QString>

namespace vesk::test {

// What `ffmpeg -v error` says while decoding every stream of the whole file: empty for a sound file.
QString decodeErrors(const QString& path);

} // namespace vesk::test
