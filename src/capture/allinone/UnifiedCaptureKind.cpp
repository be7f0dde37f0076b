/*
 * Turns a capture kind into its user-visible texts and a raw number back into a kind.
 */
#include "capture/allinone/UnifiedCaptureKind.h"

namespace vesk {

namespace {

// Indexed by the enumerator's integer value, so the order here and below must follow the enum.
constexpr std::array<const char*, 4> unifiedKindTitles{"Screenshot", "Recording", "Text / QR", "Scrolling"};
constexpr std::array<const char*, 4> unifiedKindConfirmTitles{"Capture screenshot", "Start recording",
                                                              "Extract text", "Start scrolling"};

} // namespace

QString unifiedCaptureKindTitle(UnifiedCaptureKind kind)
{
    return QString::fromUtf8(unifiedKindTitles[std::size_t(kind)]);
}

QString unifiedCaptureKindConfirmTitle(UnifiedCaptureKind kind)
{
    return QString::fromUtf8(unifiedKindConfirmTitles[std::size_t(kind)]);
}

std::optional<UnifiedCaptureKind> unifiedCaptureKindFromRaw(int raw)
{
    // Tested before the cast: 3 gives scrolling, while 4 and -1 give none.
    if (raw < 0 || raw >= int(allUnifiedCaptureKinds.size())) return std::nullopt;
    return UnifiedCaptureKind(raw);
}

} // namespace vesk
