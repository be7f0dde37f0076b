#include "platform/media/Player.h"

#include "platform/PlatformError.h"
#include "platform/media/AudioMix.h"
#include "platform/media/FrameSource.h"
#include "platform/media/PulseAudioOutput.h"
#include "platform/media/SystemClock.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace vesk::media {

namespace {

// Pictures decoded ahead of the clock while playing: enough to ride out a slow frame, few enough to keep
// memory small at 1080p.
constexpr size_t kFramesAhead = 6;
// Decoded frames kept around the playhead while paused, at the size the view draws them: the two groups of
// pictures of a 60 fps recording with a keyframe every 2 s take 330 MiB at 1280 × 720, 100 MiB at 720 × 405.
// Larger views, or frames kept whole for a compositor (about 120 at 1080p), keep the nearest ones that fit.
constexpr size_t kKeptFrameBytes = size_t(384) << 20;
constexpr qint32 kPlayerTimescale = 60000;

struct Superseded {};

} // namespace

struct Player::Decoded {
    Time time;
    QImage image;
    // What the picture shows, so the same picture is not presented twice.
    Time source;
};

struct Player::Engine {
    enum class Mode { Idle, Seek, Play };
    // What a picture handed to the compositor is for: playing on, ending a seek, or showing meanwhile.
    enum class Purpose { Ahead, Seek, Nearby };
    struct Job {
        quint64 generation = 0;
        Mode mode = Mode::Idle;
        std::shared_ptr<PlayerItem> item;
        Time time;
    };

    explicit Engine(Player* owner)
        : owner(owner)
        , thread([this] { run(); })
    {
    }

    ~Engine()
    {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        thread.join();
    }

    static std::shared_ptr<VideoCompositor> compositorOf(const std::shared_ptr<PlayerItem>& item)
    {
        if (!item || !item->videoComposition()) return nullptr;
        return item->videoComposition()->compositor;
    }

    void post(Job next)
    {
        std::shared_ptr<VideoCompositor> drawing;
        {
            std::lock_guard lock(mutex);
            drawing = compositorOf(job.item);
            job = std::move(next);
            frames.clear();
        }
        // What the previous job asked to be drawn is no longer wanted, also a picture being drawn.
        if (drawing) drawing->cancelAllPendingRequests();
        wake.notify_all();
    }

    // The newest decoded picture due at `now` and before `end`, dropping the older ones it replaces.
    std::optional<Decoded> due(const Time& now, const Time& end)
    {
        std::optional<Decoded> newest;
        {
            std::lock_guard lock(mutex);
            while (!frames.empty() && frames.front().time <= now && (!end.isNumeric() || frames.front().time < end)) {
                newest = std::move(frames.front());
                frames.pop_front();
            }
        }
        if (newest) wake.notify_all();
        return newest;
    }

    // The worker's view of the item it has open.
    struct Open {
        std::shared_ptr<PlayerItem> item;
        std::optional<Composition> composition;
        std::unique_ptr<FrameSource> source;
        Time frameDuration;
        bool failed = false;

        // The source picture that the composition shows at `time`.
        FrameSource::Frame sourceAt(const Time& time, const std::function<void()>& checkCancelled,
                                    const std::function<void(FrameSource::Frame)>& nearby = {})
        {
            const Time sourceTime = composition->sourceTime(time).value_or(Time::zero());
            return source->frame(sourceTime, checkCancelled, nearby);
        }

        qint64 indexAt(const Time& time) const
        {
            return std::max<qint64>(0, time.converted(kPlayerTimescale).value() / frameDuration.value());
        }
        Time timeOf(qint64 index) const { return Time(index * frameDuration.value(), kPlayerTimescale); }
    };

    void open(Open& current, const std::shared_ptr<PlayerItem>& item)
    {
        // The previous item's compositor finishes what it holds before it can no longer reach this engine.
        drain(current.item);
        current = Open{item};
        if (!item) return;
        try {
            current.composition = item->composition() ? *item->composition() : Composition::whole(Asset::probe(item->path()));
            current.source = std::make_unique<FrameSource>(current.composition->asset());
            const auto video = current.composition->asset().videoTrack();
            const double rate = video && video->nominalFrameRate > 0 ? std::min(video->nominalFrameRate, 60.0) : 30.0;
            const auto& composed = item->videoComposition();
            current.frameDuration = composed && composed->frameDuration.isNumeric() && composed->frameDuration > Time::zero()
                ? composed->frameDuration
                : Time::fromSeconds(1.0 / rate, kPlayerTimescale);
            current.frameDuration = max(current.frameDuration.converted(kPlayerTimescale), Time(1, kPlayerTimescale));
        } catch (const PlatformError&) {
            current.failed = true;
        }
        std::optional<Composition> loaded = current.composition;
        QMetaObject::invokeMethod(owner, [owner = owner, item, loaded] { owner->onLoaded(item, loaded); }, Qt::QueuedConnection);
    }

    void run()
    {
        Open current;
        quint64 done = 0;
        quint64 exhausted = 0;
        // The latest job after which the frames around the playhead were kept.
        quint64 filled = 0;
        qint64 next = 0;
        for (;;) {
            kept = current.source ? current.source->keptBytes() : 0;
            Job taken;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [&] {
                    return stopping || job.generation != done
                        || (job.mode == Mode::Play && exhausted != job.generation
                            && frames.size() + drawing < kFramesAhead)
                        || (job.mode != Mode::Play && filled != job.generation);
                });
                if (stopping) break;
                taken = job;
            }
            const quint64 generation = taken.generation;
            const auto checkCancelled = [this, generation] {
                std::lock_guard lock(mutex);
                if (stopping || job.generation != generation) throw Superseded();
            };
            try {
                if (taken.item != current.item) open(current, taken.item);
                if (done == generation && taken.mode != Mode::Play) {
                    // Paused with nothing else to do: the frames around the playhead are decoded ahead of
                    // the seeks that scrubbing brings.
                    keepAround(current, taken, checkCancelled);
                    filled = generation;
                    continue;
                }
                if (!current.item || current.failed) {
                    if (taken.mode == Mode::Seek && current.item) post(&Player::onSeekFailed, generation);
                    done = exhausted = generation;
                } else if (taken.mode == Mode::Seek) {
                    keepFrames(current);
                    const Time time = min(max(taken.time, Time::zero()), current.composition->duration());
                    const auto compositor = compositorOf(current.item);
                    // A picture near the time is shown while a long way is decoded to the exact one.
                    const auto nearby = [&](FrameSource::Frame frame) {
                        if (compositor) compose(*compositor, taken, time, std::move(frame.image), Purpose::Nearby);
                        else showNearby(generation, std::move(frame.image));
                    };
                    FrameSource::Frame frame = current.sourceAt(time, checkCancelled, nearby);
                    done = generation;
                    if (compositor) {
                        compose(*compositor, taken, time, std::move(frame.image), Purpose::Seek);
                    } else {
                        seeked(generation, {time, std::move(frame.image), frame.time});
                    }
                } else if (taken.mode == Mode::Play) {
                    // Playing moves forward only: the decoder's buffers are let go as the pictures are shown,
                    // whole for the compositor and full screen.
                    current.source->setKeptBytes(0);
                    current.source->setMaximumSize({});
                    if (done != generation) next = current.indexAt(taken.time);
                    done = generation;
                    const Time time = current.timeOf(next);
                    if (time >= current.composition->duration()) {
                        exhausted = generation;
                        continue;
                    }
                    FrameSource::Frame frame = current.sourceAt(time, checkCancelled);
                    ++next;
                    if (const auto compositor = compositorOf(current.item)) {
                        compose(*compositor, taken, time, std::move(frame.image), Purpose::Ahead);
                    } else {
                        std::lock_guard lock(mutex);
                        if (job.generation == generation) frames.push_back({time, std::move(frame.image), frame.time});
                    }
                } else {
                    done = generation;
                }
            } catch (const Superseded&) {
            } catch (const PlatformError&) {
                // A picture that cannot be decoded ends what this job can show.
                if (taken.mode == Mode::Seek) post(&Player::onSeekFailed, generation);
                done = exhausted = generation;
            }
        }
        drain(current.item);
    }

    // Keeps frames at the size the view draws them; whole for a compositor, which may zoom into them.
    void keepFrames(Open& current)
    {
        QSize size;
        {
            std::lock_guard lock(mutex);
            size = pictureSize;
        }
        current.source->setMaximumSize(compositorOf(current.item) ? QSize() : size);
        current.source->setKeptBytes(kKeptFrameBytes);
    }

    void keepAround(Open& current, const Job& taken, const std::function<void()>& checkCancelled)
    {
        if (!current.item || current.failed) return;
        try {
            keepFrames(current);
            const Time time = min(max(taken.time, Time::zero()), current.composition->duration());
            current.source->keepAround(current.composition->sourceTime(time).value_or(Time::zero()), checkCancelled);
        } catch (const PlatformError&) {
            return; // the seek that needs a frame that cannot be read reports it
        }
        const quint64 generation = taken.generation;
        QMetaObject::invokeMethod(
            owner, [owner = owner, generation] { owner->onFramesKept(generation); }, Qt::QueuedConnection);
    }

    // Hands the source picture to the item's compositor; the drawn picture joins the frames ahead, completes
    // the seek or is shown meanwhile, unless a newer job came meanwhile. The decoder goes on while it draws.
    void compose(VideoCompositor& compositor, const Job& taken, const Time& time, QImage source, Purpose purpose)
    {
        {
            std::lock_guard lock(mutex);
            if (job.generation != taken.generation) return;
            if (purpose == Purpose::Ahead) ++drawing;
        }
        const quint64 generation = taken.generation;
        compositor.startRequest({time.seconds(), [source = std::move(source)] { return source; },
                                 [this, generation, purpose, time](QImage frame, std::exception_ptr error) {
                                     drawn(generation, purpose, time, std::move(frame), error != nullptr);
                                 }});
    }

    // On the compositor's thread.
    void drawn(quint64 generation, Purpose purpose, const Time& time, QImage frame, bool failed)
    {
        std::unique_lock lock(mutex);
        const bool wanted = job.generation == generation;
        if (purpose == Purpose::Ahead) {
            --drawing;
            if (wanted && !failed) frames.push_back({time, std::move(frame), time});
            lock.unlock();
            wake.notify_all();
            return;
        }
        lock.unlock();
        if (!wanted) return;
        if (purpose == Purpose::Nearby) {
            if (!failed) showNearby(generation, std::move(frame));
        } else if (failed) {
            post(&Player::onSeekFailed, generation);
        } else {
            seeked(generation, {time, std::move(frame), time});
        }
    }

    void showNearby(quint64 generation, QImage picture)
    {
        QMetaObject::invokeMethod(
            owner, [owner = owner, generation, picture = std::move(picture)] { owner->onNearby(generation, picture); },
            Qt::QueuedConnection);
    }

    void seeked(quint64 generation, Decoded picture)
    {
        QMetaObject::invokeMethod(
            owner, [owner = owner, generation, picture = std::move(picture)] { owner->onSeeked(generation, picture); },
            Qt::QueuedConnection);
    }

    // Waits until the item's compositor holds no request of this engine's.
    void drain(const std::shared_ptr<PlayerItem>& item)
    {
        if (const auto compositor = compositorOf(item)) {
            compositor->cancelAllPendingRequests();
            compositor->waitForDone();
        }
    }

    void post(void (Player::*method)(quint64), quint64 generation)
    {
        QMetaObject::invokeMethod(owner, [owner = owner, method, generation] { (owner->*method)(generation); },
                                  Qt::QueuedConnection);
    }

    Player* owner;
    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    Job job;
    QSize pictureSize;
    // Bytes of the frames kept around the playhead, as the worker last saw them.
    std::atomic<size_t> kept{0};
    std::deque<Decoded> frames;
    // Pictures of playing handed to the compositor and not yet back.
    size_t drawing = 0;
    std::thread thread;
};

Player::Player(std::shared_ptr<PlaybackClock> clock, QObject* parent)
    : QObject(parent)
    , clock_(clock ? std::move(clock) : std::make_shared<SystemClock>())
    , following_(clock_.get())
    , withSound_(!clock)
    , engine_(std::make_unique<Engine>(this))
{
    presenter_.setTimerType(Qt::PreciseTimer);
    presenter_.setInterval(5);
    connect(&presenter_, &QTimer::timeout, this, &Player::present);
}

Player::~Player() = default;

void Player::replaceCurrentItem(std::shared_ptr<PlayerItem> item)
{
    if (item == item_) return;
    failPendingSeeks();
    if (playing_ && seeks_.empty()) {
        // The old item's sound stops; playing goes on with the new item from its first picture.
        stopPlaying();
        playing_ = true;
    }
    item_ = std::move(item);
    loaded_.reset();
    current_ = Time::zero();
    // The new item's pictures are shown even where they stand for the same time as the old one's.
    shownSource_ = Time::invalid();
    presenter_.stop();
    ++generation_;
    if (!item_) {
        engine_->post({generation_, Engine::Mode::Idle, nullptr, Time::zero()});
        frame_ = QImage();
        shownSource_ = Time::invalid();
        Q_EMIT frameChanged();
        return;
    }
    // The first picture of the new item; playing goes on from there when the player was playing.
    seeks_.push_back({generation_, {}});
    engine_->post({generation_, Engine::Mode::Seek, item_, Time::zero()});
}

void Player::seek(const Time& time, std::function<void(bool)> completion)
{
    if (!item_) {
        if (completion) QMetaObject::invokeMethod(this, [completion] { completion(false); }, Qt::QueuedConnection);
        return;
    }
    current_ = currentTime();
    // Sound of the old time stops at once; playing resumes from the new time once its picture is there.
    stopSound();
    failPendingSeeks();
    ++generation_;
    seeks_.push_back({generation_, std::move(completion)});
    engine_->post({generation_, Engine::Mode::Seek, item_, time});
}

void Player::play()
{
    if (playing_ || !item_ || item_->failed()) return;
    playing_ = true;
    if (seeks_.empty()) startPlaying();
    Q_EMIT rateChanged();
    notifyObservers();
}

void Player::pause()
{
    if (!playing_) return;
    if (seeks_.empty()) {
        stopPlaying();
    } else {
        playing_ = false;
    }
    Q_EMIT rateChanged();
    notifyObservers();
}

Time Player::currentTime() const
{
    if (!playing_ || !seeks_.empty() || !presenter_.isActive()) return current_;
    const Time now = current_ + (following_->now() - anchorClock_);
    const Time end = endTime();
    return end.isNumeric() ? min(now, end) : now;
}

int Player::addPeriodicTimeObserver(const Time& interval, std::function<void(const Time&)> callback)
{
    const int token = nextToken_++;
    Observer& observer = observers_[token];
    observer.callback = std::move(callback);
    observer.timer = std::make_unique<QTimer>();
    observer.timer->setInterval(std::max(1, int(interval.seconds() * 1000 + 0.5)));
    connect(observer.timer.get(), &QTimer::timeout, this, [this, token] {
        const auto found = observers_.find(token);
        if (found != observers_.end()) found->second.callback(currentTime());
    });
    if (presenter_.isActive()) observer.timer->start();
    return token;
}

void Player::removeTimeObserver(int token)
{
    observers_.erase(token);
}

Time Player::endTime() const
{
    if (!item_) return Time::invalid();
    const Time& forward = item_->forwardPlaybackEndTime();
    if (forward.isNumeric()) return item_->duration().isNumeric() ? min(forward, item_->duration()) : forward;
    return item_->duration();
}

void Player::setVolume(float volume)
{
    volume_ = std::clamp(volume, 0.0f, 1.0f);
    *gain_ = muted_ ? 0.0f : volume_;
}

void Player::setMuted(bool muted)
{
    muted_ = muted;
    *gain_ = muted_ ? 0.0f : volume_;
}

void Player::startSound()
{
    following_ = clock_.get();
    if (!withSound_ || !loaded_) return;
    const auto& tracks = loaded_->tracks();
    if (std::none_of(tracks.begin(), tracks.end(), [](const Composition::Track& track) {
            return track.kind == Asset::Kind::Audio && !track.segments.empty();
        }))
        return;
    if (!soundTried_) {
        soundTried_ = true;
        sound_ = PulseAudioOutput::connect();
    }
    if (!sound_) return;
    // The files open on the output's thread at its first call, not here.
    auto mix = std::make_shared<std::unique_ptr<AudioMix>>();
    const Composition composition = *loaded_;
    const Time from = current_;
    const std::shared_ptr<std::atomic<float>> gain = gain_;
    AudioOutput::Fill fill = [mix, composition, from, gain](float* samples, size_t frames) {
        if (!*mix) {
            try {
                *mix = std::make_unique<AudioMix>(composition);
            } catch (const PlatformError&) {
                return; // silence; pictures still follow the output's clock
            }
            (*mix)->seek(from);
        }
        (*mix)->read(samples, frames);
        const float level = *gain;
        if (level != 1.0f) {
            for (size_t i = 0; i < frames * AudioMix::kChannels; ++i) samples[i] *= level;
        }
    };
    if (sound_->start(std::move(fill))) following_ = sound_.get();
}

void Player::stopSound()
{
    if (following_ != clock_.get()) sound_->stop();
    following_ = clock_.get();
}

void Player::startPlaying()
{
    startSound();
    anchorClock_ = following_->now();
    ++generation_;
    engine_->post({generation_, Engine::Mode::Play, item_, current_});
    presenter_.start();
    for (auto& [token, observer] : observers_) observer.timer->start();
}

void Player::stopPlaying()
{
    current_ = currentTime();
    playing_ = false;
    stopSound();
    presenter_.stop();
    for (auto& [token, observer] : observers_) observer.timer->stop();
    ++generation_;
    engine_->post({generation_, Engine::Mode::Idle, item_, current_});
}

void Player::present()
{
    if (!playing_ || !seeks_.empty()) return;
    const Time now = currentTime();
    const Time end = endTime();
    if (std::optional<Decoded> picture = engine_->due(now, end)) show(picture->image, picture->source);
    if (end.isNumeric() && now >= end) {
        current_ = end;
        stopPlaying();
        Q_EMIT rateChanged();
        notifyObservers();
        Q_EMIT playedToEnd(item_.get());
    }
}

void Player::show(const QImage& image, const Time& source)
{
    if (source == shownSource_ && !frame_.isNull()) return;
    frame_ = image;
    shownSource_ = source;
    Q_EMIT frameChanged();
}

void Player::notifyObservers()
{
    std::vector<int> tokens;
    for (const auto& [token, observer] : observers_) tokens.push_back(token);
    const Time now = currentTime();
    for (const int token : tokens) {
        const auto found = observers_.find(token);
        if (found != observers_.end()) found->second.callback(now);
    }
}

void Player::failPendingSeeks()
{
    for (auto& [generation, completion] : seeks_) {
        if (completion) QMetaObject::invokeMethod(this, [completion] { completion(false); }, Qt::QueuedConnection);
    }
    seeks_.clear();
}

void Player::onLoaded(const std::shared_ptr<PlayerItem>& item, const std::optional<Composition>& composition)
{
    item->duration_ = composition ? composition->duration() : Time::invalid();
    item->failed_ = !composition;
    if (item != item_) return;
    loaded_ = composition;
    if (!composition && playing_) pause();
}

void Player::onSeeked(quint64 generation, const Decoded& picture)
{
    if (seeks_.empty() || seeks_.back().first != generation) return;
    std::function<void(bool)> completion = std::move(seeks_.back().second);
    seeks_.clear();
    current_ = picture.time;
    show(picture.image, picture.source);
    if (playing_) startPlaying();
    notifyObservers();
    if (completion) completion(true);
}

void Player::setPictureSize(QSize size)
{
    std::lock_guard lock(engine_->mutex);
    engine_->pictureSize = size;
}

size_t Player::keptFrameBytes() const
{
    return engine_->kept;
}

void Player::onFramesKept(quint64 generation)
{
    if (generation == generation_) Q_EMIT framesKept();
}

void Player::onNearby(quint64 generation, const QImage& picture)
{
    if (seeks_.empty() || seeks_.back().first != generation) return;
    // Not what the seek ends on: the exact picture that follows is shown even where it is the same frame.
    frame_ = picture;
    shownSource_ = Time::invalid();
    Q_EMIT frameChanged();
}

void Player::onSeekFailed(quint64 generation)
{
    if (seeks_.empty() || seeks_.back().first != generation) return;
    failPendingSeeks();
    if (playing_) {
        playing_ = false;
        Q_EMIT rateChanged();
    }
}

} // namespace vesk::media
