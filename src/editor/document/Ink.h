#pragma once

#include "library/Json.h"

#include <QColor>

namespace vesk {

// A colour of four sRGB components, nominally 0...1 and never clamped.
struct Ink {
    double r = 0;
    double g = 0;
    double b = 0;
    double a = 1;

    // Exact comparison of the four components.
    bool operator==(const Ink&) const = default;

    // The colour in sRGB; a colour that cannot be converted gives the system red.
    static Ink fromColor(const QColor& color);
    // The colour to draw with: each component kept within 0...1 (a component that is not a number counts as 0).
    QColor color() const;

    Json::Ordered toJson() const;
    static Ink fromJson(const Json::Ordered& object);
};

} // namespace vesk
