#include "editor/document/Ink.h"

#include <algorithm>
#include <cmath>

namespace vesk {

Ink Ink::fromColor(const QColor& color)
{
    if (!color.isValid()) return Ink{1.0, 0.231373, 0.188235, 1.0};
    const QColor rgb = color.toRgb();
    return Ink{rgb.redF(), rgb.greenF(), rgb.blueF(), rgb.alphaF()};
}

QColor Ink::color() const
{
    const auto unit = [](double value) { return std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 1.0); };
    return QColor::fromRgbF(float(unit(r)), float(unit(g)), float(unit(b)), float(unit(a)));
}

Json::Ordered Ink::toJson() const
{
    Json::Ordered object;
    object["r"] = r;
    object["g"] = g;
    object["b"] = b;
    object["a"] = a;
    return object;
}

Ink Ink::fromJson(const Json::Ordered& object)
{
    Json::object(object, "ink");
    return Ink{Json::numberAt(object, "r"), Json::numberAt(object, "g"), Json::numberAt(object, "b"), Json::numberAt(object, "a")};
}

} // namespace vesk
