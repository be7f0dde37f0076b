#include "platform/media/PulseAudioSource.h"

#include "platform/PlatformError.h"
#include "platform/media/SoundClock.h"

#include <pulse/pulseaudio.h>
#include <pulse/rtclock.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>

#include <QByteArray>

namespace vesk::media {

namespace {

QString deviceWords(PulseAudioSource::Device device)
{
    return device == PulseAudioSource::Device::SystemAudio ? QStringLiteral("system audio")
                                                           : QStringLiteral("the microphone");
}

std::atomic<int> systemAudioRecordings = 0;

// Whether starts are abandoned, read under a loop's lock; and the loops of the starts under way, to wake them.
std::atomic<bool> startsAbandoned = false;
std::mutex startsLock;
std::set<pa_threaded_mainloop*> starts;

std::chrono::nanoseconds hostNow()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch());
}

// The first sound of a stream waits at most this long for the server's readings to agree on its time.
constexpr std::chrono::microseconds settling{300000};
// Sound reaches a stream that asked for 10 ms fragments within about that time: a longer latency before the
// stream's own buffer is what the server reports while it reconfigures the device after a stream connects (up to
// half a second has been seen for sound recorded a moment before, when later readings of the same device say a
// few milliseconds), so such a reading counts the buffer alone. A server that a busy machine holds back reports
// one too, for sound that really was recorded that long ago: read whole, it puts the sound where the clock has
// it, and it is taken as it is. A monitor's negative latency, sound handed over before it is heard, is taken as
// it is.
constexpr std::chrono::microseconds longestDeviceLatency{20000};
// A monitor hands sound over before it is heard by no more than its sink renders ahead, which the 10 ms fragments
// this stream asks for keep to about 10 ms. A reading that puts it further ahead is the client library's interpolated
// clock lagging behind the server after the server was held back (by 40 ms and more, for seconds, on two busy
// cores), unless it fits the stream's times (a sink that renders that far ahead from the start).
constexpr std::chrono::microseconds longestHandOver{30000};
// A null sink renders each block at once, as far ahead as its listeners allow (two seconds while none asks for
// less), and a new listener does not make it render again: the sound of the next moments has gone to its monitor
// already, and a stream that connects now hears nothing until that block has played. A sink this far ahead or
// more is made to render from now.
constexpr pa_usec_t longestRenderAhead = 20000;

} // namespace

QString PulseAudioSource::Loss::sound() const
{
    return device == Device::SystemAudio ? QStringLiteral("system audio") : QStringLiteral("microphone audio");
}

struct PulseAudioSource::State {
    Device device;
    QByteArray name;
    SampleHandler onSamples;
    FailureHandler onFailure;
    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    pa_stream* stream = nullptr;
    QByteArray sourceName;
    SoundClock clock{sampleRate};
    // Frames handed over or lost so far: the count the clock times.
    qint64 frames = 0;
    bool recording = false;
    bool stopping = false;
    // The last start reached the sound server; it failed on one that took its requests and answered none in time.
    bool reached = false;
    bool silent = false;
    // While starting: when the server must have answered, and whether that time has passed.
    pa_time_event* answerDeadline = nullptr;
    bool overdue = false;
    // Counted in systemAudioRecordings from the start until the close.
    bool counted = false;
    // The sink whose monitor the stream records, and whether it renders far ahead: while starting.
    uint32_t monitoredSink = PA_INVALID_INDEX;
    bool sinkRendersAhead = false;

    QString refusal(const QString& reason) const
    {
        return QStringLiteral("Vesk could not record %1: %2. This recording has no %3.")
            .arg(deviceWords(device), reason, Loss{device, {}, {}}.sound());
    }

    // The recording stopped after the start, for the server's `error`: told once.
    void lost(int error)
    {
        if (!recording || stopping) return;
        recording = false;
        if (!onFailure) return;
        const QString reason = error == PA_ERR_CONNECTIONTERMINATED || error == PA_ERR_KILLED
                                   ? QStringLiteral("The sound server stopped")
                                   : QStringLiteral("The sound server ended the recording of %1 (%2)")
                                         .arg(deviceWords(device), QString::fromUtf8(pa_strerror(error)));
        onFailure(Loss{device, hostNow(), reason});
    }

    static void contextChanged(pa_context* context, void* data)
    {
        auto* s = static_cast<State*>(data);
        if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context))) s->lost(pa_context_errno(context));
        pa_threaded_mainloop_signal(s->loop, 0);
    }

    static void serverInfo(pa_context*, const pa_server_info* info, void* data)
    {
        auto* s = static_cast<State*>(data);
        if (info && info->default_sink_name) s->sourceName = QByteArray(info->default_sink_name) + ".monitor";
        pa_threaded_mainloop_signal(s->loop, 0);
    }

    static void sourceFound(pa_context*, const pa_source_info* info, int, void* data)
    {
        auto* s = static_cast<State*>(data);
        if (info) s->monitoredSink = info->monitor_of_sink;
        pa_threaded_mainloop_signal(s->loop, 0);
    }

    static void sinkFound(pa_context*, const pa_sink_info* info, int, void* data)
    {
        auto* s = static_cast<State*>(data);
        if (info) {
            s->sinkRendersAhead = info->driver && qstrcmp(info->driver, "module-null-sink.c") == 0
                                  && info->state != PA_SINK_SUSPENDED && info->latency > longestRenderAhead;
        }
        pa_threaded_mainloop_signal(s->loop, 0);
    }

    static void operationDone(pa_context*, int, void* data) { pa_threaded_mainloop_signal(static_cast<State*>(data)->loop, 0); }

    // Waits, under the loop's lock, for an operation whose callback signals the loop.
    void await(pa_operation* operation)
    {
        while (operation && pa_operation_get_state(operation) == PA_OPERATION_RUNNING && !abandoned()) {
            pa_threaded_mainloop_wait(loop);
        }
        if (operation && pa_operation_get_state(operation) == PA_OPERATION_RUNNING) pa_operation_cancel(operation);
        if (operation) pa_operation_unref(operation);
    }

    // The start is given up: the application ends, or the server did not answer in the time the start allows.
    bool abandoned() const { return startsAbandoned || overdue; }

    static void answerDue(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* data)
    {
        auto* s = static_cast<State*>(data);
        s->overdue = true;
        pa_threaded_mainloop_signal(s->loop, 0);
    }

    // While starting, an abandonment wakes the waits on `loop`.
    void listedAsStarting(bool listed)
    {
        std::lock_guard guard(startsLock);
        if (listed) starts.insert(loop);
        else starts.erase(loop);
    }

    // When the stream records the monitor of a null sink that renders far ahead, the sink is suspended and resumed
    // at once, so that it renders from now on at the stream's latency: the sound of the next moments reaches the
    // stream now rather than once the block rendered before it came has played. Nobody hears a null sink, so
    // this costs nothing; a sink with a device behind it catches up with a new listener by itself.
    void renderMonitoredSinkFromNow()
    {
        monitoredSink = PA_INVALID_INDEX;
        sinkRendersAhead = false;
        await(pa_context_get_source_info_by_index(context, pa_stream_get_device_index(stream), &State::sourceFound, this));
        if (monitoredSink == PA_INVALID_INDEX) return;
        await(pa_context_get_sink_info_by_index(context, monitoredSink, &State::sinkFound, this));
        if (!sinkRendersAhead) return;
        await(pa_context_suspend_sink_by_index(context, monitoredSink, 1, &State::operationDone, this));
        await(pa_context_suspend_sink_by_index(context, monitoredSink, 0, &State::operationDone, this));
    }

    static void streamChanged(pa_stream* stream, void* data)
    {
        auto* s = static_cast<State*>(data);
        if (pa_stream_get_state(stream) == PA_STREAM_FAILED) s->lost(pa_context_errno(s->context));
        pa_threaded_mainloop_signal(s->loop, 0);
    }

    // Hands over what can be read, each sample at the time the stream's own clock gives it. Until the server's
    // timing has settled, sound waits in the stream's buffer; with `all`, what waits is handed over now.
    static void readable(pa_stream* stream, size_t, void* data) { static_cast<State*>(data)->read(stream, false); }

    void read(pa_stream* stream, bool all)
    {
        const size_t waiting = pa_stream_readable_size(stream);
        if (waiting == size_t(-1) || waiting == 0) return;
        // The first sound in the buffer was recorded `latency` ago; a monitor's is heard that much later when
        // the latency is negative. Without a reading yet, the latency update brings this back.
        pa_usec_t latency = 0;
        int negative = 0;
        if (pa_stream_get_latency(stream, &latency, &negative) < 0) return;
        const pa_sample_spec* spec = pa_stream_get_sample_spec(stream);
        const std::chrono::microseconds buffered(pa_bytes_to_usec(waiting, spec));
        const std::chrono::microseconds reported(negative ? -qint64(latency) : qint64(latency));
        const std::chrono::nanoseconds now = hostNow();
        const bool fits = clock.fitsBetter(now, frames, reported, buffered);
        const bool whole = reported - buffered <= longestDeviceLatency || fits;
        // A lagging reading says nothing of when this sound was heard: the stream keeps its times.
        const bool lagging = clock.known() && buffered - reported > longestHandOver && !fits;
        if (!lagging) clock.observe(now, whole ? reported : buffered, frames, all || buffered >= settling);
        if (!clock.known()) return;
        const size_t frameBytes = sizeof(float) * channels;
        while (pa_stream_readable_size(stream) > 0) {
            const void* bytes = nullptr;
            size_t length = 0;
            if (pa_stream_peek(stream, &bytes, &length) < 0 || length == 0) return;
            // A hole is sound the server lost: it keeps its place in time.
            if (bytes && recording && !stopping) {
                onSamples(clock.timeOf(frames), std::span<const float>(static_cast<const float*>(bytes), length / sizeof(float)));
            }
            frames += qint64(length / frameBytes);
            pa_stream_drop(stream);
        }
    }

    static void latencyUpdated(pa_stream* stream, void* data) { static_cast<State*>(data)->read(stream, false); }

    // Under the loop's lock.
    void dropAnswerDeadline()
    {
        if (!answerDeadline) return;
        pa_mainloop_api* api = pa_threaded_mainloop_get_api(loop);
        api->time_free(answerDeadline);
        answerDeadline = nullptr;
    }

    void close()
    {
        if (counted) {
            --systemAudioRecordings;
            counted = false;
        }
        if (!loop) return;
        pa_threaded_mainloop_lock(loop);
        // What waits for the clock to settle belongs to the recording too.
        if (stream && recording) read(stream, true);
        stopping = true;
        dropAnswerDeadline();
        if (stream) {
            pa_stream_set_read_callback(stream, nullptr, nullptr);
            pa_stream_set_latency_update_callback(stream, nullptr, nullptr);
            pa_stream_set_state_callback(stream, nullptr, nullptr);
            pa_stream_disconnect(stream);
            pa_stream_unref(stream);
            stream = nullptr;
        }
        if (context) {
            pa_context_set_state_callback(context, nullptr, nullptr);
            pa_context_disconnect(context);
            pa_context_unref(context);
            context = nullptr;
        }
        pa_threaded_mainloop_unlock(loop);
        listedAsStarting(false);
        pa_threaded_mainloop_stop(loop);
        pa_threaded_mainloop_free(loop);
        loop = nullptr;
    }
};

PulseAudioSource::PulseAudioSource(Device device, QString streamName, SampleHandler onSamples, FailureHandler onFailure)
    : state_(std::make_unique<State>())
{
    state_->device = device;
    state_->name = streamName.isEmpty() ? QByteArrayLiteral("Vesk") : streamName.toUtf8();
    state_->onSamples = std::move(onSamples);
    state_->onFailure = std::move(onFailure);
}

PulseAudioSource::~PulseAudioSource()
{
    stop();
}

void PulseAudioSource::start(std::optional<std::chrono::milliseconds> answerWithin)
{
    State& s = *state_;
    if (s.loop) return;
    s.stopping = false;
    s.clock = SoundClock(sampleRate);
    s.frames = 0;
    s.reached = false;
    s.silent = false;
    s.overdue = false;
    if (s.device == Device::SystemAudio) {
        ++systemAudioRecordings;
        s.counted = true;
    }
    s.loop = pa_threaded_mainloop_new();
    if (!s.loop) throw PlatformError(s.refusal(QStringLiteral("the sound system could not be started")));
    s.listedAsStarting(true);
    pa_threaded_mainloop_lock(s.loop);
    const QString silent = QStringLiteral("the sound server did not answer");
    const auto fail = [&s, &silent](const QString& reason) {
        // A request the server held until the client gave up on it (or until the application ended) was
        // never answered, whatever the step.
        s.silent = reason == silent || (s.context && pa_context_errno(s.context) == PA_ERR_TIMEOUT);
        pa_threaded_mainloop_unlock(s.loop);
        const QString sentence = s.refusal(s.silent ? silent : reason);
        s.close();
        throw PlatformError(sentence);
    };
    s.context = pa_context_new(pa_threaded_mainloop_get_api(s.loop), "Vesk");
    pa_context_set_state_callback(s.context, &State::contextChanged, &s);
    if (answerWithin) {
        const pa_usec_t within = pa_usec_t(std::max<qint64>(0, std::chrono::microseconds(*answerWithin).count()));
        s.answerDeadline = pa_context_rttime_new(s.context, pa_rtclock_now() + within, &State::answerDue, &s);
    }
    if (pa_context_connect(s.context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 || pa_threaded_mainloop_start(s.loop) < 0) {
        fail(QStringLiteral("no sound server is running"));
    }
    for (;;) {
        const pa_context_state_t state = pa_context_get_state(s.context);
        if (state == PA_CONTEXT_READY) break;
        if (!PA_CONTEXT_IS_GOOD(state)) fail(QStringLiteral("no sound server is running"));
        if (s.abandoned()) fail(silent);
        pa_threaded_mainloop_wait(s.loop);
    }
    s.reached = true;

    if (s.device == Device::SystemAudio) {
        s.await(pa_context_get_server_info(s.context, &State::serverInfo, &s));
        if (s.abandoned()) fail(silent);
        if (s.sourceName.isEmpty()) fail(QStringLiteral("the sound server has no output device"));
    }

    const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, uint32_t(sampleRate), uint8_t(channels)};
    s.stream = pa_stream_new(s.context, s.name.constData(), &spec, nullptr);
    if (!s.stream) fail(QString::fromUtf8(pa_strerror(pa_context_errno(s.context))));
    pa_stream_set_state_callback(s.stream, &State::streamChanged, &s);
    pa_stream_set_read_callback(s.stream, &State::readable, &s);
    pa_stream_set_latency_update_callback(s.stream, &State::latencyUpdated, &s);
    // Small fragments: samples arrive every 10 ms, so their times are close to when they were heard.
    pa_buffer_attr buffer{};
    buffer.maxlength = uint32_t(-1);
    buffer.fragsize = uint32_t(pa_usec_to_bytes(10000, &spec));
    const auto flags = pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE);
    const char* source = s.sourceName.isEmpty() ? nullptr : s.sourceName.constData();
    if (pa_stream_connect_record(s.stream, source, &buffer, flags) < 0) {
        fail(QString::fromUtf8(pa_strerror(pa_context_errno(s.context))));
    }
    for (;;) {
        const pa_stream_state_t state = pa_stream_get_state(s.stream);
        if (state == PA_STREAM_READY) break;
        if (!PA_STREAM_IS_GOOD(state)) fail(QStringLiteral("the sound server refused the recording"));
        if (s.abandoned()) fail(silent);
        pa_threaded_mainloop_wait(s.loop);
    }
    s.renderMonitoredSinkFromNow();
    if (s.abandoned()) fail(silent);
    s.dropAnswerDeadline();
    s.recording = true;
    pa_threaded_mainloop_unlock(s.loop);
    s.listedAsStarting(false);
}

PulseAudioSource::Device PulseAudioSource::device() const
{
    return state_->device;
}

bool PulseAudioSource::reachedServer() const
{
    return state_->reached;
}

bool PulseAudioSource::serverSilent() const
{
    return state_->silent;
}

bool PulseAudioSource::recordingSystemAudio()
{
    return systemAudioRecordings > 0;
}

void PulseAudioSource::abandonStarts()
{
    startsAbandoned = true;
    std::lock_guard guard(startsLock);
    // Each start wakes, sees the abandonment and fails; a loop leaves the list before it is freed.
    for (pa_threaded_mainloop* loop : starts) {
        pa_threaded_mainloop_lock(loop);
        pa_threaded_mainloop_signal(loop, 0);
        pa_threaded_mainloop_unlock(loop);
    }
}

void PulseAudioSource::stop()
{
    state_->close();
    state_->recording = false;
}

} // namespace vesk::media
