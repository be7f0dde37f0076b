#pragma once

#include <QString>

#include <array>

namespace vesk {

// The fifteen actions that global shortcuts can start, in their fixed order.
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

// The label shown in menus and the shortcut settings.
QString title(CaptureAction action);

} // namespace vesk
