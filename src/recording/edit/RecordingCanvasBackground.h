#pragma once

#include <QColor>
#include <QString>

#include <array>
#include <optional>

namespace vesk {

// The two-colour gradient behind a framed recording.
enum class RecordingCanvasBackground { mint, midnight, sunset, paper };

inline constexpr std::array<RecordingCanvasBackground, 4> recordingCanvasBackgrounds{
    RecordingCanvasBackground::mint, RecordingCanvasBackground::midnight, RecordingCanvasBackground::sunset,
    RecordingCanvasBackground::paper};

// The gradient's opaque start colour (at the canvas's top-left) and end colour.
std::array<QColor, 2> colors(RecordingCanvasBackground background);

QString toText(RecordingCanvasBackground background);
std::optional<RecordingCanvasBackground> recordingCanvasBackgroundFromText(const QString& text);

} // namespace vesk
