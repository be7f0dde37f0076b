#pragma once

#include "capture/CaptureSettings.h"
#include "platform/screen/ScreenComposition.h"
#include "platform/screen/ScreenDisplay.h"
#include "platform/screen/ScreenMask.h"
#include "platform/screen/ScreenWindow.h"

#include <QImage>
#include <QList>
#include <QRect>

#include <memory>
#include <mutex>
#include <optional>

namespace vesk {

class CaptureWallpaper;

// The content filter of a display or area recording, kept current while it records: windows open and move,
// so the recorder hands in the window list again every so often, and the grabber thread builds each frame
// from the latest composition and paints the latest mask over it. Vesk's own windows (the recording
// controls among them) never show.
class RecordingFilter {
public:
    // `area` is the recorded part of the display in root pixels; `windows` the list at set-up, bottom to top;
    // `composed` whether the frames are built from the windows' own pictures.
    RecordingFilter(const QList<ScreenWindow>& windows, ScreenDisplay display, QRect area,
                    const CaptureWallpaper* wallpaper, CaptureSettings settings, bool composed);

    // Takes the windows on screen now, bottom to top.
    void refresh(const QList<ScreenWindow>& windows);
    // Paints over what the recording leaves out of `picture`, whose corner is at `origin` in root pixels.
    // Safe on any thread.
    void apply(QImage& picture, QPoint origin) const;
    // The mask the next frame gets.
    ScreenMask mask() const;
    // The windows the next frame is built from. Safe on any thread.
    std::shared_ptr<const ScreenComposition> composition() const;

    // How often the recorder reads the window list again.
    static constexpr int refreshMilliseconds = 300;

private:
    ScreenDisplay display_;
    QRect area_;
    CaptureSettings settings_;
    QColor background_;
    bool composed_;
    // Drawn once: the picture is the same for every refresh.
    std::optional<QImage> wallpaper_;
    mutable std::mutex lock_;
    std::shared_ptr<const ScreenMask> mask_;
    std::shared_ptr<const ScreenComposition> composition_;
};

} // namespace vesk
