#pragma once

#include "editor/document/AnnotationTextStyle.h"
#include "editor/document/Ink.h"

#include <QColor>

#include <optional>

namespace vesk {

// What each text appearance looks like: the box fill and its corner radius, and the ink that goes with it.
class TextAppearanceLook {
public:
    // Marker, light, dark and accent boxes are filled; the others are not.
    static std::optional<QColor> fill(TextAppearance appearance);
    static double cornerRadius(TextAppearance appearance, double fontSize);
    static Ink ink(TextAppearance appearance);
};

} // namespace vesk
