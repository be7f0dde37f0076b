/*
 * Gives the crop aspects their text form and their numeric ratio. Reading a name walks allCases
 * and compares with rawValue, which indexes a table by the enum's number.
 */
#include "editor/document/CropAspect.h"

#include <cmath>

namespace vesk::CropAspects {

const QList<CropAspect>& allCases()
{
    static const QList<CropAspect> cases{CropAspect::free, CropAspect::original, CropAspect::square, CropAspect::landscape,
                                         CropAspect::portrait, CropAspect::classic, CropAspect::photo};
    return cases;
}

QString rawValue(CropAspect aspect)
{
    // One name per case in enum order, since the enum's number is the index; landscape is 3 and
    // gives "landscape".
    static const char* const names[] = {"free", "original", "square", "landscape", "portrait", "classic", "photo"};
    return QString::fromLatin1(names[static_cast<int>(aspect)]);
}

std::optional<CropAspect> fromRawValue(const QString& text)
{
    for (CropAspect aspect : allCases()) {
        if (rawValue(aspect) == text) return aspect;
    }
    return std::nullopt;
}

std::optional<double> ratio(CropAspect aspect, double imageWidth, double imageHeight)
{
    switch (aspect) {
    case CropAspect::free: return std::nullopt;
    // The height counts as at least 1, so an empty image does not divide by zero. A 1200 × 800
    // image gives 1.5.
    case CropAspect::original: return imageWidth / std::fmax(imageHeight, 1);
    case CropAspect::square: return 1.0;
    case CropAspect::landscape: return 16.0 / 9.0;
    case CropAspect::portrait: return 9.0 / 16.0;
    case CropAspect::classic: return 4.0 / 3.0;
    case CropAspect::photo: return 3.0 / 2.0;
    }
    return std::nullopt;
}

} // namespace vesk::CropAspects
