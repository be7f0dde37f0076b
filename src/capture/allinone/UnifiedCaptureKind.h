#pragma once

#include <QString>

#include <array>
#include <optional>

namespace vesk {

// What an all-in-one capture makes. The raw values (0...3) are the enumerators' integer values.
enum class UnifiedCaptureKind { screenshot, recording, text, scrolling };

inline constexpr std::array<UnifiedCaptureKind, 4> allUnifiedCaptureKinds{
    UnifiedCaptureKind::screenshot, UnifiedCaptureKind::recording, UnifiedCaptureKind::text,
    UnifiedCaptureKind::scrolling};

// "Screenshot", "Recording", "Text / QR", "Scrolling".
QString unifiedCaptureKindTitle(UnifiedCaptureKind kind);
// The confirm button's label: "Capture screenshot", "Start recording", "Extract text", "Start scrolling".
QString unifiedCaptureKindConfirmTitle(UnifiedCaptureKind kind);
// The kind of a raw value; none outside 0...3.
std::optional<UnifiedCaptureKind> unifiedCaptureKindFromRaw(int raw);

} // namespace vesk
