/*
 * Converts the cursor's drawing options to and from JSON, with the style stored as a name instead
 * of a number. One name table serves both directions, so a written style can be read back.
 */
#include "recording/capture/RecordingPointerOptions.h"

#include "library/EnumText.h"

namespace vesk {

namespace {
// Must follow the order of the Style enumerators, because the lookups get only this array and the
// value.
constexpr std::array<const char*, 2> pointerStyleNames{"arrow", "dot"};
}

QString toText(RecordingPointerOptions::Style style)
{
    return enumText(pointerStyleNames, style);
}

std::optional<RecordingPointerOptions::Style> pointerStyleFromText(const QString& text)
{
    return enumFromText<RecordingPointerOptions::Style>(pointerStyleNames, text);
}

Json::Ordered RecordingPointerOptions::toJson() const
{
    Json::Ordered object = Json::Ordered::object();
    object["visible"] = visible;
    object["size"] = size;
    object["smooth"] = smooth;
    object["clicks"] = clicks;
    object["style"] = Json::text(toText(style));
    return object;
}

RecordingPointerOptions RecordingPointerOptions::fromJson(const Json::Ordered& object)
{
    Json::object(object, "pointer");
    RecordingPointerOptions options;
    options.visible = Json::booleanAt(object, "visible");
    options.size = Json::numberAt(object, "size");
    options.smooth = Json::booleanAt(object, "smooth");
    options.clicks = Json::booleanAt(object, "clicks");
    const auto style = pointerStyleFromText(Json::stringAt(object, "style"));
    // An unknown name is refused instead of falling back to the arrow.
    if (!style) Json::throwWrongType("style", "\"arrow\" or \"dot\"");
    options.style = *style;
    return options;
}

} // namespace vesk
