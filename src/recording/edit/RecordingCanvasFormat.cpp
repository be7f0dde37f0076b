#include "recording/edit/RecordingCanvasFormat.h"

#include "library/EnumText.h"

namespace vesk {

namespace {
constexpr std::array<const char*, 4> names{"original", "wide", "square", "portrait"};
}

QString toText(RecordingCanvasFormat format)
{
    return enumText(names, format);
}

std::optional<RecordingCanvasFormat> recordingCanvasFormatFromText(const QString& text)
{
    return enumFromText<RecordingCanvasFormat>(names, text);
}

} // namespace vesk
