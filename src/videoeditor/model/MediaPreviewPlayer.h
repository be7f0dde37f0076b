#pragma once

#include "platform/media/Player.h"
#include "videoeditor/model/PreviewPlayer.h"

#include <map>
#include <memory>

namespace vesk {

// The editor's preview on the platform player: the item it plays, exact seeks, observers and the end of the
// item, with every frame drawn by the item's canvas compositor.
class MediaPreviewPlayer : public PreviewPlayer {
public:
    // Follows `clock` silently when given; plays the sound otherwise.
    explicit MediaPreviewPlayer(std::shared_ptr<media::PlaybackClock> clock = {});
    ~MediaPreviewPlayer() override;

    void open(const QString& path) override;
    void replaceCurrentItem(media::Composition playable, std::optional<RecordingCanvasComposition> canvas) override;
    bool hasCurrentItem() const override;
    void setForwardPlaybackEndTime(double seconds) override;
    void seek(double seconds, std::function<void(bool finished)> completion) override;
    void play() override;
    void pause() override;
    double rate() const override;
    double currentTime() const override;
    int addPeriodicTimeObserver(double interval, std::function<void(double time)> callback) override;
    void removeTimeObserver(int token) override;
    int addEndObserver(std::function<void()> callback) override;
    void removeEndObserver(int token) override;
    media::Player* mediaPlayer() override { return &player_; }

private:
    media::Player player_;
    std::map<int, QMetaObject::Connection> endObservers_;
    int nextEndToken_ = 1;
};

} // namespace vesk
