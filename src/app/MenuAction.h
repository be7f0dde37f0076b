#pragma once

namespace vesk {

// The commands of the main menu and the status menu; the application delegate validates and performs them.
enum class MenuAction {
    about,
    showLibrary,
    showRecentCaptures,
    terminate,
    performClose,
    cut,
    copy,
    paste,
    selectAll,
    allInOneCapture,
    freezeArea,
    area,
    windowCapture,
    display,
    ocr,
    repeatCapture,
    scrollCapture,
    horizontalScrollCapture,
    importImage,
    cancelFrozenCapture,
    toggleRecord,
    pauseRecord,
    restartRecord,
    recordWindow,
    recordArea,
    showBugReport,
};

} // namespace vesk
