#include "platform/media/RecordingSoundSources.h"

#include "platform/PlatformError.h"

#include <mutex>

namespace vesk::media {

// Where the sound goes now; shared with the sources' handlers, which may outlive a detach by a call under way.
struct RecordingSoundSources::Route {
    std::mutex lock;
    const void* owner = nullptr;
    Sink sink;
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
            [route = route_, track](std::chrono::nanoseconds time, std::span<const float> samples) {
                std::lock_guard guard(route->lock);
                if (route->sink) route->sink(track, time, samples);
            },
            [lost = onLoss_](const PulseAudioSource::Loss& loss) {
                if (lost) lost(loss);
            });
        try {
            source->start();
            sources_.push_back(std::move(source));
        } catch (const PlatformError& error) {
            refusals.append(QString::fromUtf8(error.what()));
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
}

void RecordingSoundSources::detach(const void* owner)
{
    std::lock_guard guard(route_->lock);
    if (route_->owner != owner) return;
    route_->owner = nullptr;
    route_->sink = nullptr;
}

} // namespace vesk::media
