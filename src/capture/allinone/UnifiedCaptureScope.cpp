/*
 * Gives the titles of the overlay's scopes and maps raw numbers back to scopes.
 */
#include "capture/allinone/UnifiedCaptureScope.h"

namespace vesk {

namespace {

// Indexed by enumerator value, so keep the order of the enum.
constexpr std::array<const char*, 3> unifiedScopeTitles{"Area", "Window", "Display"};

} // namespace

QString unifiedCaptureScopeTitle(UnifiedCaptureScope scope)
{
    return QString::fromUtf8(unifiedScopeTitles[std::size_t(scope)]);
}

std::optional<UnifiedCaptureScope> unifiedCaptureScopeFromRaw(int raw)
{
    if (raw < 0 || raw >= int(allUnifiedCaptureScopes.size())) return std::nullopt;
    return UnifiedCaptureScope(raw);
}

} // namespace vesk
