#include "editor/document/Ink.h"

namespace vesk {

Ink Ink::fromColor(const QColor& color)
{
    if (!color.isValid()) return Ink{1.0, 0.231373, 0.188235, 1.0};
    const QColor rgb = color.toRgb();
    return Ink{rgb.redF(), rgb.greenF(), rgb.blueF(), rgb.alphaF()};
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
