#pragma once

#include <QString>

#include <array>
#include <optional>

namespace vesk {

// The shape of the canvas a recording is framed on.
enum class RecordingCanvasFormat { original, wide, square, portrait };

inline constexpr std::array<RecordingCanvasFormat, 4> recordingCanvasFormats{
    RecordingCanvasFormat::original, RecordingCanvasFormat::wide, RecordingCanvasFormat::square,
    RecordingCanvasFormat::portrait};

QString toText(RecordingCanvasFormat format);
std::optional<RecordingCanvasFormat> recordingCanvasFormatFromText(const QString& text);

} // namespace vesk
