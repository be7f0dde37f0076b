#pragma once

#include "platform/media/AudioOutput.h"
#include "platform/media/PlaybackClock.h"
#include "platform/media/PlayerItem.h"

#include <QImage>
#include <QObject>
#include <QTimer>

#include <atomic>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace vesk::media {

// Plays one PlayerItem at a time: a worker thread reads and decodes ahead, the item's compositor (if any)
// draws each picture while the next one is decoded, and the main thread presents each picture when the clock
// reaches its time. A seek, a pause or a new item cancels every picture still being drawn for the old job.
// Seeks are exact (the picture covering the time, and the current time exactly the one asked); a newer seek
// or a new item completes an older seek with false. A seek that must decode a long way first shows the
// nearest picture already decoded, or the keyframe it decodes from, and completes on the exact one. While
// paused, the worker keeps the frames of the group of pictures around the playhead and of the one before it,
// so scrubbing there decodes nothing; playing or another item lets them go. Playback stops at the item's
// forward end time and reports playedToEnd once. Without a clock of its own the player plays the item's sound
// tracks mixed and follows what is heard, or the system clock when no sound server answers. Main thread only.
class Player : public QObject {
    Q_OBJECT
public:
    // Follows `clock` while playing, silently; the sound output or the system clock when none is given.
    explicit Player(std::shared_ptr<PlaybackClock> clock = {}, QObject* parent = nullptr);
    ~Player() override;

    // Current time becomes 0 and the item's first picture is shown; pending seeks complete with false.
    void replaceCurrentItem(std::shared_ptr<PlayerItem> item);
    PlayerItem* currentItem() const { return item_.get(); }

    // Times outside the item are clamped to it. `completion` runs on the main thread.
    void seek(const Time& time, std::function<void(bool finished)> completion = {});
    void play();
    void pause();
    // 1 while playing, 0 otherwise.
    double rate() const { return playing_ ? 1.0 : 0.0; }
    Time currentTime() const;
    // The picture shown now; null before the first one is read.
    const QImage& currentFrame() const { return frame_; }

    // Pictures shown while paused fit inside `size`, the pixels of the view that draws them, and so do the
    // frames kept around the playhead for scrubbing; an empty size keeps them whole. Pictures drawn by the
    // item's compositor stay whole. Takes effect from the next seek.
    void setPictureSize(QSize size);
    // Memory taken by the frames kept around the playhead while paused; none while playing or without an item.
    size_t keptFrameBytes() const;

    // Loudness of the sound from 0 to 1, and muting, as the player view sets them.
    float volume() const { return volume_; }
    void setVolume(float volume);
    bool isMuted() const { return muted_; }
    void setMuted(bool muted);

    // `callback` runs every `interval` while playing, and once after play, pause, a finished seek and the end.
    int addPeriodicTimeObserver(const Time& interval, std::function<void(const Time&)> callback);
    void removeTimeObserver(int token);

Q_SIGNALS:
    void frameChanged();
    void rateChanged();
    void playedToEnd(vesk::media::PlayerItem* item);
    // The frames around the playhead are kept: seeks near it, also back across a keyframe, need no decoding.
    void framesKept();

private:
    struct Engine;
    struct Decoded;
    struct Observer {
        std::function<void(const Time&)> callback;
        std::unique_ptr<QTimer> timer;
    };

    void present();
    void startPlaying();
    void stopPlaying();
    void notifyObservers();
    void failPendingSeeks();
    void startSound();
    void stopSound();
    void onLoaded(const std::shared_ptr<PlayerItem>& item, const std::optional<Composition>& composition);
    void onSeeked(quint64 generation, const Decoded& picture);
    void onNearby(quint64 generation, const QImage& picture);
    void onFramesKept(quint64 generation);
    void onSeekFailed(quint64 generation);
    void show(const QImage& image, const Time& source);
    Time endTime() const;

    std::shared_ptr<PlaybackClock> clock_;
    // The clock of the current play: the sound output while it plays, `clock_` otherwise.
    PlaybackClock* following_ = nullptr;
    bool withSound_ = false;
    bool soundTried_ = false;
    std::unique_ptr<AudioOutput> sound_;
    std::optional<Composition> loaded_;
    std::shared_ptr<std::atomic<float>> gain_ = std::make_shared<std::atomic<float>>(1.0f);
    float volume_ = 1.0f;
    bool muted_ = false;
    std::unique_ptr<Engine> engine_;
    std::shared_ptr<PlayerItem> item_;
    quint64 generation_ = 0;
    bool playing_ = false;
    Time current_ = Time::zero();
    Time anchorClock_;
    QImage frame_;
    Time shownSource_;
    // Seeks in flight, by generation; at most the newest is still wanted.
    std::vector<std::pair<quint64, std::function<void(bool)>>> seeks_;
    QTimer presenter_;
    std::map<int, Observer> observers_;
    int nextToken_ = 1;
};

} // namespace vesk::media
