#pragma once

#include "platform/media/PulseAudioSource.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace vesk::media {

// The sound sources of one recording, system audio and the microphone, opened once and held open until the
// recording ends: no part waits for a device to start, and a device that is slow to deliver has been heard long
// before a resume. Each source that opened is one sound track, in that order, in every take. What the sources
// hear goes to the part being recorded; while no part records it is dropped, but for sound handed over before it
// is heard (a monitor's), which goes to the next part.
class RecordingSoundSources {
public:
    // Samples of one track, the first of them heard at `hostTime`. Called on the sound server's threads.
    using Sink = std::function<void(int track, std::chrono::nanoseconds hostTime, std::span<const float> interleaved)>;

    // `onLoss` is told, on the sound server's thread, when an opened source stops.
    RecordingSoundSources(bool systemAudio, bool microphone, QString streamName,
                          PulseAudioSource::FailureHandler onLoss);
    ~RecordingSoundSources();
    RecordingSoundSources(const RecordingSoundSources&) = delete;
    RecordingSoundSources& operator=(const RecordingSoundSources&) = delete;

    // Opens the chosen sources, once; returns the sentences of those that cannot be recorded, which have no track.
    // Those left unopened because the sound server did not answer have no sentence: see unanswered().
    QStringList open();
    // The sound server took a source's request and did not answer it; the sources after it were not tried.
    bool unanswered() const { return unanswered_; }
    int tracks() const { return int(sources_.size()); }
    // What each track's source is called, in track order: "System audio", "Microphone".
    std::vector<QString> names() const;
    // The sound heard from now on goes to `sink`, in place of any earlier one, until `owner` detaches it.
    void attach(const void* owner, Sink sink);
    // Returns once `sink` of `owner` is called no more; a sink another owner attached since stays.
    void detach(const void* owner);

private:
    struct Route;

    bool systemAudio_;
    bool microphone_;
    QString streamName_;
    PulseAudioSource::FailureHandler onLoss_;
    std::shared_ptr<Route> route_;
    std::vector<std::unique_ptr<PulseAudioSource>> sources_;
    bool opened_ = false;
    bool unanswered_ = false;
};

} // namespace vesk::media
