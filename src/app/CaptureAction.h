#pragma once

#include <QString>

#include <array>
#include <cstdint>

namespace vesk {

// The fifteen actions that global shortcuts can start. An action's hot-key id is its position plus 1.
enum class CaptureAction {
    area,
    window,
    display,
    text,
    record,
    scroll,
    repeatArea,
    recordWindow,
    recordArea,
    scrollHorizontal,
    pauseRecording,
    frozenArea,
    togglePins,
    unlockPins,
    allInOne,
};

inline constexpr std::size_t captureActionCount = 15;

std::uint32_t hotKeyId(CaptureAction action);
// The label shown in menus and the shortcut settings.
QString title(CaptureAction action);

} // namespace vesk
