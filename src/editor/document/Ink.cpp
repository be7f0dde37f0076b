#include "editor/document/Ink.h"

#include <algorithm>
#include <cmath>

namespace vesk {

Ink Ink::fromColor(const QColor& color)
{
    if (!color.isValid()) return Ink{1.0, 0.231373, 0.188235, 1.0};
    // Divided in double precision: an 8-bit colour then gives exactly the Ink of n / 255, as the palette's
    // colours are written, where QColor's float components would not.
    const QRgba64 rgb = color.toRgb().rgba64();
    return Ink{rgb.red() / 65535.0, rgb.green() / 65535.0, rgb.blue() / 65535.0, rgb.alpha() / 65535.0};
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
