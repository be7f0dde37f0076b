/*
 * Writes the framing options as a JSON object and reads them back field by field. The shape and
 * background travel as names, and an unknown name is reported as a wrong type instead of falling
 * back to the default.
 */
#include "recording/edit/RecordingCanvasOptions.h"

namespace vesk {

Json::Ordered RecordingCanvasOptions::toJson() const
{
    Json::Ordered object = Json::Ordered::object();
    object["enabled"] = enabled;
    object["format"] = Json::text(toText(format));
    object["background"] = Json::text(toText(background));
    object["padding"] = padding;
    object["corners"] = corners;
    object["shadow"] = shadow;
    return object;
}

RecordingCanvasOptions RecordingCanvasOptions::fromJson(const Json::Ordered& object)
{
    Json::object(object, "options");
    // Each field is overwritten below, so the struct's defaults do not stand in for a missing key.
    RecordingCanvasOptions options;
    options.enabled = Json::booleanAt(object, "enabled");
    const auto format = recordingCanvasFormatFromText(Json::stringAt(object, "format"));
    // Reading must stop here on an unknown name, because the next line dereferences the result.
    if (!format) Json::throwWrongType("format", "a canvas shape");
    options.format = *format;
    const auto background = recordingCanvasBackgroundFromText(Json::stringAt(object, "background"));
    if (!background) Json::throwWrongType("background", "a canvas background");
    options.background = *background;
    options.padding = Json::numberAt(object, "padding");
    options.corners = Json::numberAt(object, "corners");
    options.shadow = Json::booleanAt(object, "shadow");
    return options;
}

} // namespace vesk
