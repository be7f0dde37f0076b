#include "platform/media/RecordingSoundSources.h"

#include "platform/PlatformError.h"

#include <deque>
#include <mutex>
#include <utility>
#include <vector>

namespace vesk::media {

// Where the sound goes now; shared with the sources' handlers, which may outlive a detach by a call under way.
struct RecordingSoundSources::Route {
    struct Heard {
        int track;
        std::chrono::nanoseconds time;
        std::vector<float> samples;
    };

    std::mutex lock;
    const void* owner = nullptr;
    Sink sink;
    // Handed over while no part records, and not heard yet: a monitor hands sound over before it is heard,
    // so the next part's first moments can come before the part does.
    std::deque<Heard> ahead;

    void hear(int track, std::chrono::nanoseconds time, std::span<const float> samples)
    {
        std::lock_guard guard(lock);
        if (sink) {
            sink(track, time, samples);
            return;
        }
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        std::erase_if(ahead, [now](const Heard& heard) { return endOf(heard) <= now; });
        Heard heard{track, time, std::vector<float>(samples.begin(), samples.end())};
        if (endOf(heard) > now) ahead.push_back(std::move(heard));
    }

    static std::chrono::nanoseconds endOf(const Heard& heard)
    {
        const qint64 frames = qint64(heard.samples.size()) / PulseAudioSource::channels;
        return heard.time + std::chrono::nanoseconds(frames * 1'000'000'000 / PulseAudioSource::sampleRate);
    }
};

RecordingSoundSources::RecordingSoundSources(bool systemAudio, bool microphone, QString streamName,
                                             PulseAudioSource::FailureHandler onLoss)
    : systemAudio_(systemAudio)
    , microphone_(microphone)
    , streamName_(std::move(streamName))
    , onLoss_(std::move(onLoss))
    , route_(std::make_shared<Route>())
{
}

RecordingSoundSources::~RecordingSoundSources()
{
    // The sources stop before the route they call goes.
    sources_.clear();
}

QStringList RecordingSoundSources::open()
{
    QStringList refusals;
    if (opened_) return refusals;
    opened_ = true;
    const auto add = [&](PulseAudioSource::Device device) {
        const int track = tracks();
        auto source = std::make_unique<PulseAudioSource>(
            device, streamName_,
            [route = route_, track](std::chrono::nanoseconds time, std::span<const float> samples) { route->hear(track, time, samples); },
            [lost = onLoss_](const PulseAudioSource::Loss& loss) {
                if (lost) lost(loss);
            });
        // The same server holds the next request as long: the take is told once that it did not answer.
        if (unanswered_) return;
        try {
            source->start();
            sources_.push_back(std::move(source));
        } catch (const PlatformError& error) {
            if (source->serverSilent()) unanswered_ = true;
            else refusals.append(QString::fromUtf8(error.what()));
        }
    };
    if (systemAudio_) add(PulseAudioSource::Device::SystemAudio);
    if (microphone_) add(PulseAudioSource::Device::Microphone);
    return refusals;
}

std::vector<QString> RecordingSoundSources::names() const
{
    std::vector<QString> names;
    for (const auto& source : sources_) {
        names.push_back(source->device() == PulseAudioSource::Device::SystemAudio ? QStringLiteral("System audio")
                                                                                  : QStringLiteral("Microphone"));
    }
    return names;
}

void RecordingSoundSources::attach(const void* owner, Sink sink)
{
    std::lock_guard guard(route_->lock);
    route_->owner = owner;
    route_->sink = std::move(sink);
    // The part keeps of it what comes after its first picture.
    for (const Route::Heard& heard : std::exchange(route_->ahead, {})) {
        if (route_->sink) route_->sink(heard.track, heard.time, heard.samples);
    }
}

void RecordingSoundSources::detach(const void* owner)
{
    std::lock_guard guard(route_->lock);
    if (route_->owner != owner) return;
    route_->owner = nullptr;
    route_->sink = nullptr;
}

} // namespace vesk::media
