#pragma once

#include "platform/media/Composition.h"
#include "recording/edit/RecordingCanvasComposition.h"

#include <QString>

#include <functional>
#include <optional>

namespace vesk {

namespace media {
class Player;
}

// The player behind the recording editor's preview, as the editor model drives it. Times are seconds of
// what the player plays; every callback runs on the main thread.
class PreviewPlayer {
public:
    virtual ~PreviewPlayer() = default;

    // Shows the plain recording, paused at its start, until an edited composition replaces it.
    virtual void open(const QString& path) = 0;
    // Plays `playable` from now on, each picture drawn through `canvas` when there is one. The current time
    // becomes 0; seeks still pending complete with false.
    virtual void replaceCurrentItem(media::Composition playable, std::optional<RecordingCanvasComposition> canvas) = 0;
    virtual bool hasCurrentItem() const = 0;
    // Playback of the current item stops here.
    virtual void setForwardPlaybackEndTime(double seconds) = 0;

    // Exact: the picture covering `seconds`, and the current time exactly that. A newer seek or a new item
    // completes an older seek with false.
    virtual void seek(double seconds, std::function<void(bool finished)> completion = {}) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    // Above 0 while playing.
    virtual double rate() const = 0;
    virtual double currentTime() const = 0;

    // `callback` runs every `interval` seconds while playing, and once after play, pause, a seek and the end.
    virtual int addPeriodicTimeObserver(double interval, std::function<void(double time)> callback) = 0;
    virtual void removeTimeObserver(int token) = 0;
    // `callback` runs when the item current now plays to its end (or to its forward end time).
    virtual int addEndObserver(std::function<void()> callback) = 0;
    virtual void removeEndObserver(int token) = 0;

    // The platform player a player view shows; none for a player that shows nothing.
    virtual media::Player* mediaPlayer() { return nullptr; }
};

} // namespace vesk
