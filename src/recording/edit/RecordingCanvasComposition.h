#pragma once

#include "platform/media/Composition.h"
#include "platform/media/ExportSession.h"
#include "recording/edit/RecordingCanvasInstruction.h"

#include <QSize>

#include <functional>
#include <memory>
#include <optional>

namespace vesk {

// How the frames of a recording, or of its kept clips, are drawn for the preview and the exports: the size of
// the output frames, their spacing and the one instruction that draws each of them.
class RecordingCanvasComposition {
public:
    // None when no frame needs drawing (framing off, no cursor, no active zoom), before anything is read.
    // Throws VeskError with invalidSettingsSentence() for padding or corners out of range (framing on or off),
    // "This file has no video track.", and the geometry's sentence for a displayed size it refuses.
    // `checkCancelled` runs before the video is looked at and at the end, and may throw to stop the work.
    static std::optional<RecordingCanvasComposition> make(const media::Composition& asset,
                                                          const RecordingCanvasOptions& options,
                                                          std::optional<RecordingPointerPlan> pointer,
                                                          std::optional<RecordingZoomPlan> zooms,
                                                          const std::function<void()>& checkCancelled = {});

    // The canvas size; the displayed size of the video when framing is off.
    QSize renderSize() const { return renderSize_; }
    // One frame of the source's nominal rate, never shorter than 1/60 s; 1/30 s without a usable rate.
    const media::Time& frameDuration() const { return frameDuration_; }
    const std::shared_ptr<const RecordingCanvasInstruction>& instruction() const { return instruction_; }

    // Sets an export of a source whose upright pictures are `source` big to draw these frames: their size and
    // spacing, the instruction as compositor, and the same frames made in the encoder's format where the
    // source pictures allow it (the canvas, the zoom's window and the cursor drawn over the source).
    void configure(media::ExportSession::Settings& settings, QSize source) const;

    static QString invalidSettingsSentence();

private:
    RecordingCanvasComposition(QSize renderSize, media::Time frameDuration,
                               std::shared_ptr<const RecordingCanvasInstruction> instruction);

    QSize renderSize_;
    media::Time frameDuration_;
    std::shared_ptr<const RecordingCanvasInstruction> instruction_;
};

} // namespace vesk
