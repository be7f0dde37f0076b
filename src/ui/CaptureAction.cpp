/*
 * Converts capture actions to and from saved names, titles and hot-key ids. The conversions rest
 * on the enum's numeric value, which indexes both tables, so the tables and the enum must keep the
 * same order and length.
 */
#include "ui/CaptureAction.h"

#include "library/EnumText.h"

namespace vesk {

namespace {

constexpr std::array<const char*, 15> captureActionNames{
    "area", "window", "display", "text", "record", "scroll", "repeatArea", "recordWindow", "recordArea",
    "scrollHorizontal", "pauseRecording", "frozenArea", "togglePins", "unlockPins", "allInOne",
};

constexpr std::array<const char*, 15> titles{
    "Capture area",
    "Capture window",
    "Capture display",
    "Extract text / QR",
    "Start / stop recording",
    "Scrolling capture",
    "Repeat last area",
    "Record window",
    "Record area",
    "Horizontal scrolling capture",
    "Pause / resume recording",
    "Freeze & capture area",
    "Hide / show pinned screenshots",
    "Unlock all pinned screenshots",
    "All-in-one capture",
};

} // namespace

const std::array<CaptureAction, 15>& allCaptureActions()
{
    // Built once, on first use. The cast holds because the cases count up from 0 without gaps.
    static const std::array<CaptureAction, 15> actions = [] {
        std::array<CaptureAction, 15> list{};
        for (std::size_t index = 0; index < list.size(); ++index) list[index] = static_cast<CaptureAction>(index);
        return list;
    }();
    return actions;
}

QString toText(CaptureAction action)
{
    return enumText(captureActionNames, action);
}

std::optional<CaptureAction> captureActionFromText(const QString& text)
{
    return enumFromText<CaptureAction>(captureActionNames, text);
}

QString title(CaptureAction action)
{
    // at() throws for a value beyond the table instead of reading past it.
    return QString::fromUtf8(titles.at(static_cast<std::size_t>(action)));
}

int hotKeyId(CaptureAction action)
{
    // Runs from 1 for area to 15 for allInOne.
    return static_cast<int>(action) + 1;
}

std::optional<CaptureAction> captureActionForHotKeyId(int id)
{
    // Checked before the cast, so 0 or 16 gives none and not a value without a case.
    if (id < 1 || id > static_cast<int>(captureActionNames.size())) return std::nullopt;
    return static_cast<CaptureAction>(id - 1);
}

} // namespace vesk
