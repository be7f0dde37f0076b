#pragma once

#include <QByteArray>
#include <QImage>

#include <libheif/heif.h>

#include <optional>

namespace vesk::test {

// A HEIC file of the picture with this stored orientation; none where libheif has no HEVC encoder.
std::optional<QByteArray> heicWithOrientation(const QImage& source, heif_orientation orientation = heif_orientation_normal);

} // namespace vesk::test
