/*
 * Converts between canvas shapes and their names through one table, which lists the names in the
 * same order as the enum's cases.
 */
#include "recording/edit/RecordingCanvasFormat.h"

#include "library/EnumText.h"

namespace vesk {

namespace {
constexpr std::array<const char*, 4> canvasFormatNames{"original", "wide", "square", "portrait"};
}

QString toText(RecordingCanvasFormat format)
{
    return enumText(canvasFormatNames, format);
}

std::optional<RecordingCanvasFormat> recordingCanvasFormatFromText(const QString& text)
{
    return enumFromText<RecordingCanvasFormat>(canvasFormatNames, text);
}

} // namespace vesk
