#pragma once

#include "library/Json.h"

#include <QList>
#include <QString>

#include <optional>

namespace vesk {

// The nineteen editor tools, in the order the renderer dispatches them. Their text form is the case name.
enum class EditTool {
    select,
    image,
    magnify,
    arrow,
    line,
    rectangle,
    ellipse,
    text,
    pen,
    highlight,
    number,
    spotlight,
    redact,
    pixelate,
    erase,
    smartSelect,
    crop,
    ruler,
    color,
};

namespace EditTools {

const QList<EditTool>& allCases();
QString rawValue(EditTool tool);
// Exact match of the case name; anything else gives none.
std::optional<EditTool> fromRawValue(const QString& text);

QString label(EditTool tool);
QString symbol(EditTool tool);
// The one-letter key that selects the tool on the canvas, or none.
std::optional<QString> shortcut(EditTool tool);
// The status line shown when the tool is chosen.
QString hint(EditTool tool);
// Whether the tool draws with the current ink, so the colour controls are shown.
bool usesInk(EditTool tool);

Json::Ordered toJson(EditTool tool);
EditTool fromJson(const Json::Ordered& value, const char* key);

} // namespace EditTools

} // namespace vesk
