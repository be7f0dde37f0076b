#pragma once

#include <QString>

#include <array>
#include <optional>

namespace vesk {

// Which kind of target the all-in-one overlay picks. The raw values (0...2) are the enumerators' integer values.
enum class UnifiedCaptureScope { area, window, display };

inline constexpr std::array<UnifiedCaptureScope, 3> allUnifiedCaptureScopes{
    UnifiedCaptureScope::area, UnifiedCaptureScope::window, UnifiedCaptureScope::display};

// "Area", "Window", "Display".
QString unifiedCaptureScopeTitle(UnifiedCaptureScope scope);
// The scope of a raw value; none outside 0...2.
std::optional<UnifiedCaptureScope> unifiedCaptureScopeFromRaw(int raw);

} // namespace vesk
