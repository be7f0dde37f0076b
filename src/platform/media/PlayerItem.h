#pragma once

#include "platform/media/Composition.h"
#include "platform/media/VideoCompositor.h"

#include <QString>

#include <memory>
#include <optional>

namespace vesk::media {

// What a Player plays: a file as it is, or a composition of its tracks, optionally with every picture
// passed through a compositor. The file is read on the player's worker thread, never on the caller's.
class PlayerItem {
public:
    // Pictures at every `frameDuration` of the composition's timeline, drawn by `compositor` from the source
    // picture at that time while the player decodes the next ones.
    struct VideoComposition {
        QSize renderSize;
        Time frameDuration;
        std::shared_ptr<VideoCompositor> compositor;
    };

    explicit PlayerItem(const QString& path);
    explicit PlayerItem(Composition composition, std::optional<VideoComposition> video = std::nullopt);

    const QString& path() const { return path_; }
    const std::optional<Composition>& composition() const { return composition_; }
    const std::optional<VideoComposition>& videoComposition() const { return video_; }

    // Playback stops here; invalid for the end of the item.
    const Time& forwardPlaybackEndTime() const { return forwardEnd_; }
    void setForwardPlaybackEndTime(const Time& time) { forwardEnd_ = time; }

    // Known once the player has read the file; invalid until then.
    const Time& duration() const { return duration_; }
    // Whether the file could not be read.
    bool failed() const { return failed_; }

private:
    friend class Player;
    QString path_;
    std::optional<Composition> composition_;
    std::optional<VideoComposition> video_;
    Time forwardEnd_;
    Time duration_;
    bool failed_ = false;
};

} // namespace vesk::media
