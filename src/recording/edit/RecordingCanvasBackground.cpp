/*
 * Gives each canvas background its pair of gradient colours and converts it to and from its text
 * name.
 */
#include "recording/edit/RecordingCanvasBackground.h"

#include "library/EnumText.h"

namespace vesk {

namespace {
// Listed in the enumerators' order, which must stay in step because the array carries no other
// link to them.
constexpr std::array<const char*, 4> canvasBackgroundNames{"mint", "midnight", "sunset", "paper"};
}

std::array<QColor, 2> colors(RecordingCanvasBackground background)
{
    switch (background) {
    case RecordingCanvasBackground::mint:
        return {QColor::fromRgbF(0.83f, 0.96f, 0.91f), QColor::fromRgbF(0.36f, 0.76f, 0.64f)};
    case RecordingCanvasBackground::midnight:
        return {QColor::fromRgbF(0.18f, 0.24f, 0.31f), QColor::fromRgbF(0.04f, 0.07f, 0.11f)};
    case RecordingCanvasBackground::sunset:
        return {QColor::fromRgbF(1.0f, 0.81f, 0.67f), QColor::fromRgbF(0.78f, 0.37f, 0.48f)};
    case RecordingCanvasBackground::paper:
        return {QColor::fromRgbF(0.96f, 0.95f, 0.93f), QColor::fromRgbF(0.85f, 0.85f, 0.83f)};
    }
    // Reached only by a value outside the enumeration; both colours are then default-constructed
    // and so invalid to Qt.
    return {};
}

QString toText(RecordingCanvasBackground background)
{
    return enumText(canvasBackgroundNames, background);
}

std::optional<RecordingCanvasBackground> recordingCanvasBackgroundFromText(const QString& text)
{
    return enumFromText<RecordingCanvasBackground>(canvasBackgroundNames, text);
}

} // namespace vesk
