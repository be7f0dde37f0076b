#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace vesk {

// The aspect choices of the crop tool, in menu order. Text form: the case name.
enum class CropAspect { free, original, square, landscape, portrait, classic, photo };

namespace CropAspects {

const QList<CropAspect>& allCases();
QString rawValue(CropAspect aspect);
std::optional<CropAspect> fromRawValue(const QString& text);
// Width ÷ height for an image of the given pixel size; none for the free aspect.
std::optional<double> ratio(CropAspect aspect, double imageWidth, double imageHeight);

} // namespace CropAspects

} // namespace vesk
