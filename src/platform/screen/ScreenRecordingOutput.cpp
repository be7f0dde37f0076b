#include "platform/screen/ScreenRecordingOutput.h"

#include "platform/PlatformError.h"
#include "platform/ThreadScheduling.h"
#include "platform/media/PulseAudioSource.h"
#include "platform/media/VideoWriter.h"

#include <QFileInfo>
#include <QScopeGuard>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <vector>

#include <sched.h>

namespace vesk {

namespace {

constexpr int outputSampleRate = media::PulseAudioSource::sampleRate;
// Sound whose clock strays further than this from the samples counted so far is moved back to its time
// (silence fills a gap, a surplus is dropped); smaller jitter keeps the sound continuous.
constexpr qint64 audioDriftLimit = outputSampleRate * 40 / 1000;
constexpr qint64 partStartJitter = outputSampleRate * 10 / 1000;
// The time slice of the converter and of the thread that hands pictures to the encoder: longer than the grab's,
// which still comes first, and short enough that the scheduler lets them in soon after they wake.
constexpr std::chrono::microseconds promptSlice{1000};

// x264's speed for the picture rate each core this process may run on has to carry: the quicker presets
// give up some compression so that every frame is encoded in real time on a small or busy machine. What the
// encoder falls behind by is what Stop waits for: on two cores shared with other work, 1920 × 1080 at 30 fps
// keeps up only at the quickest one, whose files are about twice as large (still small for a screen).
QString presetFor(QSize size, int framesPerSecond)
{
    cpu_set_t cores;
    CPU_ZERO(&cores);
    const int count = ::sched_getaffinity(0, sizeof(cores), &cores) == 0 ? std::max(1, CPU_COUNT(&cores)) : 1;
    const double perCore = double(size.width()) * size.height() * framesPerSecond / count;
    if (perCore > 12e6) return QStringLiteral("ultrafast");
    if (perCore > 8e6) return QStringLiteral("superfast");
    return QStringLiteral("veryfast");
}

// Every output of the process. Never destroyed: a thread may end an output while the process exits.
struct Outputs {
    std::mutex lock;
    std::vector<ScreenRecordingOutput*> all;
};

Outputs& outputs()
{
    static auto* made = new Outputs;
    return *made;
}

} // namespace

ScreenRecordingOutput::ScreenRecordingOutput(QString path, Handlers handlers)
    : ScreenRecordingOutput()
{
    path_ = std::move(path);
    handlers_ = std::move(handlers);
}

ScreenRecordingOutput::ScreenRecordingOutput()
{
    std::lock_guard guard(outputs().lock);
    outputs().all.push_back(this);
}

ScreenRecordingOutput::~ScreenRecordingOutput()
{
    {
        std::lock_guard guard(outputs().lock);
        std::erase(outputs().all, this);
    }
    end();
}

void ScreenRecordingOutput::endEvery()
{
    std::lock_guard guard(outputs().lock);
    for (ScreenRecordingOutput* output : outputs().all) output->end();
}

void ScreenRecordingOutput::followInput(InputMark heardUntil)
{
    heardUntil_ = std::move(heardUntil);
}

void ScreenRecordingOutput::name(QString path, Handlers handlers)
{
    QString failure;
    {
        std::lock_guard guard(lock_);
        if (!path_.isEmpty()) return;
        path_ = std::move(path);
        handlers_ = std::move(handlers);
        if (failed_) failure = failure_;
    }
    wake_.notify_one();
    if (!failure.isEmpty() && handlers_.didFail) handlers_.didFail(failure);
}

void ScreenRecordingOutput::prepare(QSize size, int framesPerSecond, int queueDepth)
{
    if (thread_.joinable()) return;
    {
        std::lock_guard guard(lock_);
        queueDepth_ = size_t(std::max(1, queueDepth));
        frameInterval_ = std::chrono::nanoseconds(1'000'000'000 / std::max(1, framesPerSecond));
        // A converted picture takes 12 bits a pixel.
        catchUp_ = catchUpBytes / std::max<size_t>(1, size_t(std::max(0, size.width())) * size_t(std::max(0, size.height())) * 3 / 2);
        preparedSize_ = size;
        preparedRate_ = framesPerSecond;
    }
    thread_ = std::thread([this, size, framesPerSecond] { run(size, framesPerSecond); });
}

bool ScreenRecordingOutput::preparedFor(QSize size, int framesPerSecond, int queueDepth) const
{
    std::lock_guard guard(lock_);
    return !begun_ && !failed_ && preparedSize_ == size && preparedRate_ == framesPerSecond
           && queueDepth_ == size_t(std::max(1, queueDepth));
}

void ScreenRecordingOutput::begin(QSize size, int framesPerSecond, std::shared_ptr<media::TakeSound> sound, int queueDepth)
{
    {
        std::lock_guard guard(lock_);
        if (begun_) return;
        begun_ = true;
        // No frame has come yet: the writer thread reads these once the first one has.
        const int audioTracks = sound ? sound->sources() : 0;
        sound_ = std::move(sound);
        audioUntil_.assign(size_t(audioTracks), std::chrono::nanoseconds(-1));
        nextSample_.assign(size_t(audioTracks), -1);
    }
    prepare(size, framesPerSecond, queueDepth);
}

void ScreenRecordingOutput::hear(std::shared_ptr<media::TakeSound> sound)
{
    std::lock_guard guard(lock_);
    if (!sound || sound_ || ending_ || failed_) return;
    // No sound has come yet: the first chunk is handed over after this, under the same lock.
    audioUntil_.assign(size_t(sound->sources()), std::chrono::nanoseconds(-1));
    nextSample_.assign(size_t(sound->sources()), -1);
    sound_ = std::move(sound);
}

bool ScreenRecordingOutput::hasRoomLocked() const
{
    const size_t unconverted = frames_.size() + size_t(converting_);
    // Full-size frames wait for a converter slower than they come no longer than `converterWait` in all: what
    // waits is lost if Vesk dies, and a frame grabbed once there is room does as well. One always waits while
    // another is converted, so the converter never waits for the grabber. A converter that keeps up has the whole
    // queue for the moments it is held up.
    const size_t converterRoom = convertTime_ > frameInterval_ ? std::max<size_t>(2, size_t(std::chrono::nanoseconds(converterWait) / convertTime_))
                                                               : queueDepth_;
    const size_t notice = frameInterval_.count() > 0 ? size_t(std::chrono::nanoseconds(endNotice) / frameInterval_) : 0;
    const size_t waiting = notice + catchUp_;
    // The writer keeps the latest picture until the next one comes: that one is always taken.
    if (behind_ > encoderLag && unconverted + pictures_.size() + held_ > 1) return false;
    return unconverted < std::min(queueDepth_, converterRoom) && unconverted + pictures_.size() < queueDepth_ + waiting - std::min(waiting, held_);
}

bool ScreenRecordingOutput::waitUntilReady(std::chrono::milliseconds timeout) const
{
    std::unique_lock guard(lock_);
    return readyChanged_.wait_for(guard, timeout, [this] { return converterWarm_ || failed_ || !thread_.joinable(); });
}

bool ScreenRecordingOutput::hasRoom() const
{
    std::lock_guard guard(lock_);
    return hasRoomLocked();
}

void ScreenRecordingOutput::appendFrame(QImage frame, std::chrono::nanoseconds hostTime)
{
    bool first = false;
    {
        std::lock_guard guard(lock_);
        // A part told its end before its first frame still shows the moment it was recorded.
        if (ending_ || failed_ || (hostTime > end_ && lastFrame_.count() >= 0)) return;
        if (!hasRoomLocked()) {
            ++dropped_;
            return;
        }
        first = lastFrame_.count() < 0;
        lastFrame_ = hostTime;
        frames_.push_back({std::move(frame), hostTime, hostNow()});
    }
    frameArrived_.notify_one();
    if (first && handlers_.didStart) handlers_.didStart();
}

void ScreenRecordingOutput::appendAudio(int track, std::chrono::nanoseconds hostTime, std::span<const float> interleaved)
{
    {
        std::lock_guard guard(lock_);
        if (ending_ || failed_ || (end_ != std::chrono::nanoseconds::max() && hostTime >= soundEnd())) return;
        audio_.push_back({track, hostTime, std::vector<float>(interleaved.begin(), interleaved.end()), hostNow()});
        if (track >= 0 && size_t(track) < audioUntil_.size()) audioUntil_[size_t(track)] = endOf(audio_.back());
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
    // Frames handed over after the end (before it was told) are left out.
    return end_ != std::chrono::nanoseconds::max() ? end_ : lastFrame_ + frameInterval_;
}

std::chrono::nanoseconds ScreenRecordingOutput::soundEnd() const
{
    // Pictures grabbed after the end but handed over before it was told can still be in the movie (the latest
    // one, or those already written): the sound of their moments goes with them.
    return std::max(movieEnd(), lastFrame_ + frameInterval_);
}

void ScreenRecordingOutput::waitForSound()
{
    std::unique_lock guard(lock_);
    // A source not heard in this part has nothing to come: its track is silent.
    const auto covered = [this] {
        const auto end = soundEnd();
        return std::all_of(audioUntil_.begin(), audioUntil_.end(),
                           [end](auto until) { return until < std::chrono::nanoseconds(0) || until >= end; });
    };
    if (!thread_.joinable() || ending_ || failed_ || lastFrame_.count() < 0) return;
    // A sound server that a busy machine holds back hands over what it heard before the end late, but on: the
    // wait lasts while sound comes, and ends once none has come for `audioWait` (a source that stopped).
    for (auto heard = audioUntil_; !covered(); heard = audioUntil_) {
        if (!audioArrived_.wait_for(guard, audioWait, [&] { return covered() || audioUntil_ != heard; })) return;
    }
}

void ScreenRecordingOutput::end()
{
    {
        std::lock_guard guard(lock_);
        ending_ = true;
    }
    frameArrived_.notify_one();
    wake_.notify_one();
    std::lock_guard joining(joining_);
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

std::chrono::nanoseconds ScreenRecordingOutput::endOf(const AudioChunk& chunk)
{
    const qint64 frames = qint64(chunk.samples.size()) / media::PulseAudioSource::channels;
    return chunk.time + std::chrono::nanoseconds(frames * 1'000'000'000 / outputSampleRate);
}

std::chrono::nanoseconds ScreenRecordingOutput::hostNow()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch());
}

std::chrono::nanoseconds ScreenRecordingOutput::dueAt(const Picture& picture)
{
    return std::max(picture.time, picture.handedOver) + endNotice;
}

std::chrono::nanoseconds ScreenRecordingOutput::dueAt(const AudioChunk& chunk)
{
    return std::max(endOf(chunk), chunk.handedOver) + endNotice;
}

void ScreenRecordingOutput::writeAudio(const AudioChunk& chunk, std::chrono::nanoseconds end)
{
    if (!writing_ || chunk.track < 0 || size_t(chunk.track) >= nextSample_.size()) return;
    const qint64 channels = media::PulseAudioSource::channels;
    const auto offset = chunk.time - first_;
    qint64 at = offset.count() * outputSampleRate / 1'000'000'000;
    qint64& next = nextSample_[size_t(chunk.track)];
    if (next >= 0 && std::llabs(at - next) <= audioDriftLimit) at = next;
    // The part's first sound a moment after its first picture is the clock's jitter, not a silence: it goes on
    // from where the take's sound is, so the take has no gap where the part begins.
    if (next < 0 && at > 0 && at <= partStartJitter) at = 0;
    std::span<const float> samples(chunk.samples);
    if (at < 0) {
        // Recorded before the first picture: the movie starts with the picture.
        const qint64 skip = std::min<qint64>(-at, qint64(samples.size()) / channels);
        samples = samples.subspan(size_t(skip * channels));
        at += skip;
    }
    // Heard after the end: left out.
    if (end != std::chrono::nanoseconds::max()) {
        const qint64 endSample = (end - first_).count() * outputSampleRate / 1'000'000'000;
        const qint64 kept = std::clamp<qint64>(endSample - at, 0, qint64(samples.size()) / channels);
        samples = samples.first(size_t(kept * channels));
    }
    if (samples.empty()) return;
    writing_->add(chunk.track, soundStart_ + at, samples);
    next = at + qint64(samples.size()) / channels;
}

std::chrono::nanoseconds ScreenRecordingOutput::onFrameGrid(std::chrono::nanoseconds time, int framesPerSecond) const
{
    if (first_.count() < 0 || time <= first_ || time == std::chrono::nanoseconds::max()) return time;
    constexpr qint64 second = 1'000'000'000;
    const qint64 rate = std::max(1, framesPerSecond);
    // Picture times are the grid's instants in whole nanoseconds: a time a hair before a boundary is on it.
    const qint64 frames = ((time - first_).count() + 1000) * rate / second;
    // Rounded up, so that the sound, counted in whole samples from the first picture, ends at the boundary too.
    return first_ + std::chrono::nanoseconds((frames * second + rate - 1) / rate);
}

void ScreenRecordingOutput::fillSilence(std::chrono::nanoseconds end)
{
    if (writing_) writing_->endPart(soundStart_ + (end - first_).count() * outputSampleRate / 1'000'000'000);
}

void ScreenRecordingOutput::convert(const media::VideoWriter& writer, QSize size)
{
    // Frames wait here at full size, few of them: a converter that waits its turn behind the machine's other
    // work (as the batch work it is started from does) loses the next frames. The encoder behind it has room
    // to catch up.
    ThreadScheduling::wakePromptly(promptSlice);
    // The scaler of this thread is made and its memory put in place before the first frame is due.
    QString warmUpError;
    try {
        QImage blank(size, QImage::Format_RGB32);
        blank.fill(Qt::black);
        writer.convert(blank);
    } catch (const std::exception& failure) {
        warmUpError = QString::fromUtf8(failure.what());
    }
    {
        std::lock_guard guard(lock_);
        converterWarm_ = true;
        conversionError_ = warmUpError;
    }
    readyChanged_.notify_all();
    while (warmUpError.isEmpty()) {
        VideoFrame frame;
        {
            std::unique_lock guard(lock_);
            frameArrived_.wait(guard, [this] { return converterStopped_ || ending_ || !frames_.empty(); });
            if (converterStopped_ || frames_.empty()) break;
            frame = std::move(frames_.front());
            frames_.pop_front();
            converting_ = true;
        }
        Picture picture{{}, frame.time, frame.handedOver};
        QString error;
        const auto began = hostNow();
        try {
            picture.picture = writer.convert(frame.image);
        } catch (const std::exception& failure) {
            error = QString::fromUtf8(failure.what());
        }
        const auto took = hostNow() - began;
        frame.image = QImage();
        {
            std::lock_guard guard(lock_);
            converting_ = false;
            convertTime_ = convertTime_.count() > 0 ? (convertTime_ * 3 + took) / 4 : took;
            if (!error.isEmpty()) {
                conversionError_ = error;
                break;
            }
            pictures_.push_back(std::move(picture));
        }
        wake_.notify_one();
    }
    {
        std::lock_guard guard(lock_);
        conversionEnded_ = true;
    }
    wake_.notify_one();
}

void ScreenRecordingOutput::run(QSize size, int framesPerSecond)
{
    // Encoding has a queue to work through; the grab is due at its moment. The encoder's and the converter's
    // threads, started from here, inherit this.
    ThreadScheduling::runAsBatchWork();
    QString stoppedEarly;
    try {
        media::VideoWriter::Settings settings;
        settings.size = size;
        settings.frameRate = framesPerSecond;
        settings.preset = presetFor(size, framesPerSecond);
        // What the encoder holds is lost if Vesk dies.
        settings.prompt = true;
        settings.fastStart = false;
        // What was recorded stays playable if Vesk dies before the part ends.
        settings.fragmented = true;
        // The file is made once the output is named; the encoder warms up meanwhile.
        media::VideoWriter writer(settings);
        // The encoder's threads, made with the writer, are batch work; this one hands them pictures once the presses
        // before those were told, and mostly waits: it runs as soon as it wakes, or pictures that may go wait (and
        // are lost if Vesk dies) behind the machine's other work.
        ThreadScheduling::wakePromptly(promptSlice);
        std::thread converter([this, &writer, size] { convert(writer, size); });
        // The converter uses the writer: it stops before the writer goes, however the recording ends.
        const auto converterStops = qScopeGuard([this, &converter] {
            {
                std::lock_guard guard(lock_);
                converterStopped_ = true;
            }
            frameArrived_.notify_one();
            converter.join();
        });
        // Every converted frame that may wait for the encoder, and one more; alongside the converter's warm-up.
        // Only until the part begins: its first pictures warm the encoder up as well, and on busy cores the
        // whole warm-up would hold them back (and lose them if Vesk dies) for half a second.
        writer.warmUp(int(queueDepth_) + 1, [this] {
            std::lock_guard guard(lock_);
            return begun_;
        });
        QString path;
        {
            std::unique_lock guard(lock_);
            wake_.wait(guard, [this] { return !path_.isEmpty() || ending_; });
            // Prepared for a part that never came: there is no movie and nobody to tell.
            if (path_.isEmpty()) return;
            path = path_;
        }
        writer.open(path);
        try {
            record(writer, framesPerSecond);
        } catch (const PlatformError& error) {
            const int code = error.code().value();
            if (code != ENOSPC && code != EDQUOT && code != EFBIG) throw;
            // No room for more: what was written before stays playable at the part's path. Said without the
            // path, which whoever keeps the part gives.
            writer.keepFragments();
            const QString sentence = QStringLiteral("Could not write the recording: %1.").arg(PlatformError::reason(code));
            // Without one whole fragment there is nothing to keep.
            if (!QFileInfo::exists(path)) throw PlatformError(sentence, error.code());
            stoppedEarly = sentence;
        }
    } catch (const std::exception& error) {
        fail(QString::fromUtf8(error.what()));
        return;
    }
    if (!stoppedEarly.isEmpty()) {
        {
            std::lock_guard guard(lock_);
            failed_ = true;
            failure_ = stoppedEarly;
        }
        readyChanged_.notify_all();
        if (handlers_.didStopEarly) handlers_.didStopEarly(stoppedEarly);
    }
    if (handlers_.didFinish) handlers_.didFinish();
}

void ScreenRecordingOutput::record(media::VideoWriter& writer, int framesPerSecond)
{
    // Pictures wait here until the presses before them have been handled: a pause or stop is heard of once the
    // main thread gets to its press, which a busy machine holds back, and what the screen showed after the press
    // must stay out. Where the mark of the presses handled cannot be told, they wait until they are `endNotice`
    // old, and as long after they came. They go on as soon as they may: what waits here is lost if Vesk dies.
    // Each also waits until the next one, the end or the mark shows that it lasts a whole frame: a shorter last
    // picture (a pause right after a grab) would fall together with the next part's first in players.
    std::deque<Picture> held;
    // Sound waits as long, for the same reason, and is then cut at the end.
    std::deque<AudioChunk> heardAudio;
    // Where the pictures written so far reach: a picture written before a late end was told lasts its frame.
    std::chrono::nanoseconds written{0};
    // The latest mark of the presses handled, asked whenever something waits; none where it cannot be told.
    std::optional<std::chrono::nanoseconds> heard;
    const auto writeFirst = [&] {
        const Picture& picture = held.front();
        // A picture written once its notice ran out waited for the main thread, not the encoder.
        const std::chrono::nanoseconds behind = heard && picture.time < *heard ? hostNow() - picture.time : std::chrono::nanoseconds{0};
        writer.addFrame(picture.picture, media::Time((picture.time - first_).count(), 1'000'000'000));
        written = picture.time + frameInterval_;
        held.pop_front();
        std::lock_guard guard(lock_);
        ++written_;
        held_ = held.size();
        behind_ = behind;
    };
    // Pictures from the end on (one is kept: the movie has a picture).
    const auto leaveOutFrom = [&held](std::chrono::nanoseconds end) {
        while (held.size() > 1 && held.back().time >= end) held.pop_back();
    };
    // The take's sound as read under the lock; given after the first picture, the part's sound starts where the
    // take's is then.
    const auto takeSound = [this](std::shared_ptr<media::TakeSound> sound) {
        if (sound == writing_) return;
        writing_ = std::move(sound);
        if (writing_ && first_.count() >= 0) soundStart_ = writing_->length();
    };
    for (;;) {
        std::deque<Picture> pictures;
        std::deque<AudioChunk> audio;
        std::shared_ptr<media::TakeSound> sound;
        bool ended = false;
        QString error;
        std::chrono::nanoseconds end;
        {
            std::unique_lock guard(lock_);
            const auto due = [this] { return conversionEnded_ || !pictures_.empty() || (!audio_.empty() && first_.count() >= 0); };
            std::optional<std::chrono::nanoseconds> deadline;
            if (held.size() >= 2) deadline = dueAt(held.front());
            // The latest picture may go once no press can end it within its frame (see below).
            if (held.size() == 1 && heard) deadline = held.front().time + frameInterval_;
            if (!heardAudio.empty() && beforeEnd(heardAudio.front(), onFrameGrid(end_, framesPerSecond))) deadline = std::min(deadline.value_or(std::chrono::nanoseconds::max()), dueAt(heardAudio.front()));
            // Waiting for the presses before it to be handled: looked at again shortly.
            if (deadline && (heard || *deadline <= hostNow())) deadline = hostNow() + inputPoll;
            if (deadline) {
                wake_.wait_until(guard, std::chrono::steady_clock::time_point(
                    std::chrono::duration_cast<std::chrono::steady_clock::duration>(*deadline)), due);
            } else {
                wake_.wait(guard, due);
            }
            pictures.swap(pictures_);
            held_ = held.size() + pictures.size();
            // Sound waits for the first picture, which fixes where the movie starts.
            if (first_.count() >= 0 || !pictures.empty()) audio.swap(audio_);
            sound = sound_;
            ended = conversionEnded_;
            error = conversionError_;
            end = end_;
        }
        if (!error.isEmpty()) throw std::runtime_error(error.toStdString());
        takeSound(std::move(sound));
        for (Picture& picture : pictures) {
            // A second grab in the latest one's slot (a late grab, then the one taken at once after it).
            if (!held.empty() && picture.time <= held.back().time) continue;
            if (first_.count() < 0) {
                first_ = picture.time;
                if (writing_) soundStart_ = writing_->length();
            }
            held.push_back(std::move(picture));
        }
        for (AudioChunk& chunk : audio) heardAudio.push_back(std::move(chunk));
        const auto now = hostNow();
        // Asked only while something waits (each asking may cost the X server a question), and before the end is
        // read again: a pause or stop handled before the mark has told its end by then.
        if (heardUntil_ && (!held.empty() || !heardAudio.empty())) {
            heard = heardUntil_();
            std::lock_guard guard(lock_);
            end = end_;
        }
        end = onFrameGrid(end, framesPerSecond);
        leaveOutFrom(end);
        // No press before it can still be told; without the mark, once due. A main thread held up past the notice
        // may not have got to a pause or stop yet: the mark is waited for that much longer at most.
        const auto ready = [&](std::chrono::nanoseconds due, std::chrono::nanoseconds time) {
            return (heard && time < *heard) || (due <= now && (!heard || due + inputWait <= now));
        };
        while (held.size() > 1 && ready(dueAt(held.front()), held.front().time)) writeFirst();
        // The latest picture waits for the next one only while an end could still cut it short: on a busy machine
        // the next one comes late, and the encoder holds a few more behind it, all of which a kill loses.
        if (held.size() == 1 && heard && held.front().time + frameInterval_ < *heard && held.front().time + frameInterval_ <= end) writeFirst();
        // Sound that reaches past a told end waits for the end the movie gets, which its pictures may take later.
        for (; !heardAudio.empty() && ready(dueAt(heardAudio.front()), endOf(heardAudio.front())) && beforeEnd(heardAudio.front(), end);
             heardAudio.pop_front()) {
            writeAudio(heardAudio.front(), end);
        }
        if (ended) {
            std::lock_guard guard(lock_);
            if (pictures_.empty()) break;
        }
    }
    if (first_.count() < 0) throw std::runtime_error("The recording ended before the screen delivered a frame.");
    std::chrono::nanoseconds end;
    {
        std::lock_guard guard(lock_);
        end = movieEnd();
        takeSound(sound_);
        for (AudioChunk& chunk : audio_) heardAudio.push_back(std::move(chunk));
        audio_.clear();
    }
    end = onFrameGrid(end, framesPerSecond);
    leaveOutFrom(end);
    while (held.size() > 1) writeFirst();
    if (!held.empty()) {
        const Picture& latest = held.front();
        if (latest.time == first_ || end - latest.time >= frameInterval_) writeFirst();
        else end = latest.time;
    }
    end = std::max(end, written);
    for (const AudioChunk& chunk : heardAudio) writeAudio(chunk, end);
    fillSilence(end);
    writer.finish(media::Time((end - first_).count(), 1'000'000'000));
}

void ScreenRecordingOutput::fail(const QString& sentence)
{
    bool named = false;
    {
        std::lock_guard guard(lock_);
        failed_ = true;
        failure_ = sentence;
        named = !path_.isEmpty();
    }
    readyChanged_.notify_all();
    if (named && handlers_.didFail) handlers_.didFail(sentence);
}

} // namespace vesk
