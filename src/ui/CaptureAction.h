#pragma once

#include <QString>

#include <array>
#include <optional>

namespace vesk {

// The capture actions that have global shortcuts, in their fixed order. Saved as the case name; the
// hot-key id of an action is its position plus one.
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

const std::array<CaptureAction, 15>& allCaptureActions();

QString toText(CaptureAction action);
std::optional<CaptureAction> captureActionFromText(const QString& text);

// The label shown in menus and in the shortcut settings.
QString title(CaptureAction action);

int hotKeyId(CaptureAction action);
// The action of a hot-key id; none outside 1...15.
std::optional<CaptureAction> captureActionForHotKeyId(int id);

} // namespace vesk
