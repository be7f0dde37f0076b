#include "platform/screen/ScreenRecordingOutput.h"

#include "platform/media/PulseAudioSource.h"
#include "platform/media/VideoWriter.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <stdexcept>

namespace vesk {

namespace {

constexpr int outputSampleRate = media::PulseAudioSource::sampleRate;
// Sound whose clock strays further than this from the samples counted so far is moved back to its time
// (silence fills a gap, a surplus is dropped); smaller jitter keeps the sound continuous.
constexpr qint64 audioDriftLimit = outputSampleRate * 40 / 1000;

} // namespace

ScreenRecordingOutput::ScreenRecordingOutput(QString path, Handlers handlers)
    : path_(std::move(path))
    , handlers_(std::move(handlers))
{
}

ScreenRecordingOutput::~ScreenRecordingOutput()
{
    end();
}

void ScreenRecordingOutput::begin(QSize size, int framesPerSecond, int audioTracks, int queueDepth)
{
    if (thread_.joinable()) return;
    {
        std::lock_guard guard(lock_);
        queueDepth_ = size_t(std::max(1, queueDepth));
        frameInterval_ = std::chrono::nanoseconds(1'000'000'000 / std::max(1, framesPerSecond));
        audioUntil_.assign(size_t(audioTracks), std::chrono::nanoseconds(-1));
    }
    nextSample_.assign(size_t(audioTracks), -1);
    thread_ = std::thread([this, size, framesPerSecond, audioTracks] { run(size, framesPerSecond, audioTracks); });
}

void ScreenRecordingOutput::appendFrame(QImage frame, std::chrono::nanoseconds hostTime)
{
    {
        std::lock_guard guard(lock_);
        if (ending_ || failed_ || hostTime > end_) return;
        if (frames_.size() >= queueDepth_) {
            ++dropped_;
            return;
        }
        lastFrame_ = hostTime;
        frames_.push_back({std::move(frame), hostTime});
    }
    wake_.notify_one();
}

void ScreenRecordingOutput::appendAudio(int track, std::chrono::nanoseconds hostTime, std::span<const float> interleaved)
{
    {
        std::lock_guard guard(lock_);
        if (ending_ || failed_ || hostTime >= end_) return;
        if (track >= 0 && size_t(track) < audioUntil_.size()) {
            const qint64 frames = qint64(interleaved.size()) / media::PulseAudioSource::channels;
            audioUntil_[size_t(track)] = hostTime + std::chrono::nanoseconds(frames * 1'000'000'000 / outputSampleRate);
        }
        audio_.push_back({track, hostTime, std::vector<float>(interleaved.begin(), interleaved.end())});
    }
    wake_.notify_one();
    audioArrived_.notify_all();
}

void ScreenRecordingOutput::endAt(std::chrono::nanoseconds hostTime)
{
    std::lock_guard guard(lock_);
    end_ = std::min(end_, hostTime);
}

std::chrono::nanoseconds ScreenRecordingOutput::movieEnd() const
{
    return end_ > lastFrame_ && end_ != std::chrono::nanoseconds::max() ? end_ : lastFrame_ + frameInterval_;
}

void ScreenRecordingOutput::end()
{
    {
        std::unique_lock guard(lock_);
        const auto covered = [this] {
            const auto end = movieEnd();
            return std::all_of(audioUntil_.begin(), audioUntil_.end(), [end](auto until) { return until >= end; });
        };
        if (thread_.joinable() && !ending_ && !failed_ && lastFrame_.count() >= 0) {
            audioArrived_.wait_for(guard, audioWait, covered);
        }
        ending_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
}

qint64 ScreenRecordingOutput::framesWritten() const
{
    std::lock_guard guard(lock_);
    return written_;
}

qint64 ScreenRecordingOutput::framesDropped() const
{
    std::lock_guard guard(lock_);
    return dropped_;
}

void ScreenRecordingOutput::writeAudio(media::VideoWriter& writer, AudioChunk& chunk)
{
    const qint64 channels = media::PulseAudioSource::channels;
    const auto offset = chunk.time - first_;
    qint64 at = offset.count() * outputSampleRate / 1'000'000'000;
    qint64& next = nextSample_[size_t(chunk.track)];
    if (next >= 0 && std::llabs(at - next) <= audioDriftLimit) at = next;
    std::span<const float> samples(chunk.samples);
    if (at < 0) {
        // Recorded before the first picture: the movie starts with the picture.
        const qint64 skip = std::min<qint64>(-at, qint64(samples.size()) / channels);
        samples = samples.subspan(size_t(skip * channels));
        at += skip;
    }
    if (samples.empty()) return;
    if (next < 0 && at > 0) {
        // Sound that starts late is silent up to its start, so every track begins with the picture.
        const std::vector<float> silence(size_t(at * channels), 0.0f);
        writer.addAudio(chunk.track, media::Time::zero(), silence);
    }
    writer.addAudio(chunk.track, media::Time(at, outputSampleRate), samples);
    next = at + qint64(samples.size()) / channels;
}

void ScreenRecordingOutput::run(QSize size, int framesPerSecond, int audioTracks)
{
    try {
        media::VideoWriter::Settings settings;
        settings.size = size;
        settings.frameRate = framesPerSecond;
        settings.audioTracks = audioTracks;
        settings.sampleRate = outputSampleRate;
        // Above 1080p the faster preset keeps up in real time on two cores.
        settings.preset = qint64(size.width()) * size.height() > 1920 * 1088 ? QStringLiteral("superfast")
                                                                             : QStringLiteral("veryfast");
        settings.fastStart = false;
        media::VideoWriter writer(path_, settings);
        for (;;) {
            std::deque<VideoFrame> frames;
            std::deque<AudioChunk> audio;
            bool ending = false;
            {
                std::unique_lock guard(lock_);
                wake_.wait(guard, [this] { return ending_ || !frames_.empty() || (!audio_.empty() && first_.count() >= 0); });
                frames.swap(frames_);
                // Sound waits for the first picture, which fixes where the movie starts.
                if (first_.count() >= 0 || !frames.empty()) audio.swap(audio_);
                ending = ending_;
            }
            for (VideoFrame& frame : frames) {
                const bool starting = first_.count() < 0;
                if (starting) first_ = frame.time;
                writer.addFrame(frame.image, media::Time((frame.time - first_).count(), 1'000'000'000));
                {
                    std::lock_guard guard(lock_);
                    ++written_;
                }
                if (starting && handlers_.didStart) handlers_.didStart();
            }
            for (AudioChunk& chunk : audio) writeAudio(writer, chunk);
            if (ending) {
                std::lock_guard guard(lock_);
                if (frames_.empty()) break;
            }
        }
        if (first_.count() < 0) throw std::runtime_error("The recording ended before the screen delivered a frame.");
        std::chrono::nanoseconds end;
        {
            std::lock_guard guard(lock_);
            end = movieEnd();
        }
        writer.finish(media::Time((end - first_).count(), 1'000'000'000));
    } catch (const std::exception& error) {
        {
            std::lock_guard guard(lock_);
            failed_ = true;
        }
        if (handlers_.didFail) handlers_.didFail(QString::fromUtf8(error.what()));
        return;
    }
    if (handlers_.didFinish) handlers_.didFinish();
}

} // namespace vesk
