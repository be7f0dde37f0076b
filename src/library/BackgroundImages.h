#pragma once

#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>

namespace vesk {

// Helpers for custom backdrop pictures.
namespace BackgroundImages {

// The picture in the file with its orientation applied, scaled down to at most 8192 pixels on its longer
// side. Throws VeskError "Choose a readable PNG, JPEG, HEIC or TIFF background." when it cannot be read.
QImage load(const QString& path);

// The rectangle in which a picture of that size covers the canvas, centred (aspect fill); the zero
// rectangle when either has no area.
QRectF fillRect(const QSizeF& imageSize, const QRectF& canvas);

} // namespace BackgroundImages

} // namespace vesk
