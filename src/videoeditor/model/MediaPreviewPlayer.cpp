/*
 * Adapts the platform player to the editor's preview interface. Opening a path or handing over a
 * composition builds a new player item, and playback calls pass straight to the one player object,
 * with seconds converted to media times on the way in and back to seconds on the way out. Periodic
 * observers use the player's own tokens, while end observers are signal connections kept here
 * under tokens of their own.
 */
#include "videoeditor/model/MediaPreviewPlayer.h"

#include "recording/edit/RecordingCanvasCompositor.h"

namespace vesk {

namespace {

// The timescale of every time the editor hands the player.
constexpr qint32 previewTimescale = 60'000;
// An interval of 0.05 s is 30 ticks at this scale.
constexpr qint32 observerTimescale = 600;

} // namespace

MediaPreviewPlayer::MediaPreviewPlayer(std::shared_ptr<media::PlaybackClock> clock)
    : player_(std::move(clock))
{
}

MediaPreviewPlayer::~MediaPreviewPlayer()
{
    for (const auto& [token, connection] : endObservers_) QObject::disconnect(connection);
}

void MediaPreviewPlayer::open(const QString& path)
{
    player_.replaceCurrentItem(std::make_shared<media::PlayerItem>(path));
}

void MediaPreviewPlayer::replaceCurrentItem(media::Composition playable, std::optional<RecordingCanvasComposition> canvas)
{
    // Stays empty without a canvas, so the item then carries no video composition.
    std::optional<media::PlayerItem::VideoComposition> video;
    if (canvas) {
        // One compositor per item: the player cancels what it no longer wants when it seeks, pauses or moves on.
        video = media::PlayerItem::VideoComposition{canvas->renderSize(), canvas->frameDuration(),
                                                    std::make_shared<RecordingCanvasCompositor>(canvas->instruction())};
    }
    player_.replaceCurrentItem(std::make_shared<media::PlayerItem>(std::move(playable), std::move(video)));
}

bool MediaPreviewPlayer::hasCurrentItem() const
{
    return player_.currentItem() != nullptr;
}

void MediaPreviewPlayer::setForwardPlaybackEndTime(double seconds)
{
    // The end time belongs to the item, not the player: without an item the call does nothing, and
    // a replacement item needs it set again.
    if (media::PlayerItem* item = player_.currentItem())
        item->setForwardPlaybackEndTime(media::Time::fromSeconds(seconds, previewTimescale));
}

void MediaPreviewPlayer::seek(double seconds, std::function<void(bool finished)> completion)
{
    player_.seek(media::Time::fromSeconds(seconds, previewTimescale), std::move(completion));
}

void MediaPreviewPlayer::play()
{
    player_.play();
}

void MediaPreviewPlayer::pause()
{
    player_.pause();
}

double MediaPreviewPlayer::rate() const
{
    return player_.rate();
}

double MediaPreviewPlayer::currentTime() const
{
    return player_.currentTime().seconds();
}

int MediaPreviewPlayer::addPeriodicTimeObserver(double interval, std::function<void(double time)> callback)
{
    return player_.addPeriodicTimeObserver(media::Time::fromSeconds(interval, observerTimescale),
                                           [callback = std::move(callback)](const media::Time& time) { callback(time.seconds()); });
}

void MediaPreviewPlayer::removeTimeObserver(int token)
{
    player_.removeTimeObserver(token);
}

int MediaPreviewPlayer::addEndObserver(std::function<void()> callback)
{
    const int token = nextEndToken_++;
    // The observer is tied to the item current at this moment. After a replacement it stays
    // connected but no longer matches, so the caller must add a new one for the new item. The
    // pointer is only compared, never dereferenced.
    media::PlayerItem* observed = player_.currentItem();
    endObservers_[token] = QObject::connect(&player_, &media::Player::playedToEnd, &player_,
                                            [observed, callback = std::move(callback)](media::PlayerItem* item) {
                                                if (item == observed) callback();
                                            });
    return token;
}

void MediaPreviewPlayer::removeEndObserver(int token)
{
    const auto found = endObservers_.find(token);
    // An unknown or already removed token is ignored. Tokens only count up from 1, so a stale one
    // cannot hit a later observer.
    if (found == endObservers_.end()) return;
    QObject::disconnect(found->second);
    endObservers_.erase(found);
}

} // namespace vesk
