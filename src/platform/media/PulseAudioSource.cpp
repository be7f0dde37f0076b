#include "platform/media/PulseAudioSource.h"

#include "platform/PlatformError.h"

#include <pulse/pulseaudio.h>

#include <atomic>

#include <QByteArray>

namespace vesk::media {

namespace {

QString deviceWords(PulseAudioSource::Device device)
{
    return device == PulseAudioSource::Device::SystemAudio ? QStringLiteral("system audio")
                                                           : QStringLiteral("the microphone");
}

} // namespace

namespace {

std::atomic<int> systemAudioRecordings = 0;

} // namespace

struct PulseAudioSource::State {
    Device device;
    QByteArray name;
    SampleHandler onSamples;
    FailureHandler onFailure;
    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    pa_stream* stream = nullptr;
    QByteArray sourceName;
    bool recording = false;
    bool stopping = false;
    // Counted in systemAudioRecordings from the start until the close.
    bool counted = false;

    QString refusal(const QString& reason) const
    {
        return QStringLiteral("Vesk could not record %1: %2. This recording has no %1.").arg(deviceWords(device), reason);
    }

    static void contextChanged(pa_context*, void* self)
    {
        pa_threaded_mainloop_signal(static_cast<State*>(self)->loop, 0);
    }

    static void serverInfo(pa_context*, const pa_server_info* info, void* data)
    {
        auto* s = static_cast<State*>(data);
        if (info && info->default_sink_name) s->sourceName = QByteArray(info->default_sink_name) + ".monitor";
        pa_threaded_mainloop_signal(s->loop, 0);
    }

    static void streamChanged(pa_stream* stream, void* data)
    {
        auto* s = static_cast<State*>(data);
        if (pa_stream_get_state(stream) == PA_STREAM_FAILED && s->recording && !s->stopping && s->onFailure) {
            s->recording = false;
            s->onFailure(s->refusal(QString::fromUtf8(pa_strerror(pa_context_errno(s->context)))));
        }
        pa_threaded_mainloop_signal(s->loop, 0);
    }

    static void readable(pa_stream* stream, size_t, void* data)
    {
        auto* s = static_cast<State*>(data);
        const void* bytes = nullptr;
        size_t length = 0;
        while (pa_stream_readable_size(stream) > 0) {
            if (pa_stream_peek(stream, &bytes, &length) < 0 || length == 0) return;
            // The read position was recorded `latency` ago: that is when the first of these samples came in.
            pa_usec_t latency = 0;
            int negative = 0;
            if (pa_stream_get_latency(stream, &latency, &negative) < 0 || negative) latency = 0;
            const auto now = std::chrono::steady_clock::now().time_since_epoch();
            if (bytes && s->recording && !s->stopping) {
                const auto* samples = static_cast<const float*>(bytes);
                s->onSamples(std::chrono::duration_cast<std::chrono::nanoseconds>(now) - std::chrono::microseconds(latency),
                             std::span<const float>(samples, length / sizeof(float)));
            }
            pa_stream_drop(stream);
        }
    }

    void close()
    {
        if (counted) {
            --systemAudioRecordings;
            counted = false;
        }
        if (!loop) return;
        pa_threaded_mainloop_lock(loop);
        stopping = true;
        if (stream) {
            pa_stream_set_read_callback(stream, nullptr, nullptr);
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

void PulseAudioSource::start()
{
    State& s = *state_;
    if (s.loop) return;
    s.stopping = false;
    if (s.device == Device::SystemAudio) {
        ++systemAudioRecordings;
        s.counted = true;
    }
    s.loop = pa_threaded_mainloop_new();
    if (!s.loop) throw PlatformError(s.refusal(QStringLiteral("the sound system could not be started")));
    pa_threaded_mainloop_lock(s.loop);
    const auto fail = [&s](const QString& reason) {
        pa_threaded_mainloop_unlock(s.loop);
        const QString sentence = s.refusal(reason);
        s.close();
        throw PlatformError(sentence);
    };
    s.context = pa_context_new(pa_threaded_mainloop_get_api(s.loop), "Vesk");
    pa_context_set_state_callback(s.context, &State::contextChanged, &s);
    if (pa_context_connect(s.context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 || pa_threaded_mainloop_start(s.loop) < 0) {
        fail(QStringLiteral("no sound server is running"));
    }
    for (;;) {
        const pa_context_state_t state = pa_context_get_state(s.context);
        if (state == PA_CONTEXT_READY) break;
        if (!PA_CONTEXT_IS_GOOD(state)) fail(QStringLiteral("no sound server is running"));
        pa_threaded_mainloop_wait(s.loop);
    }

    if (s.device == Device::SystemAudio) {
        pa_operation* query = pa_context_get_server_info(s.context, &State::serverInfo, &s);
        while (query && pa_operation_get_state(query) == PA_OPERATION_RUNNING) pa_threaded_mainloop_wait(s.loop);
        if (query) pa_operation_unref(query);
        if (s.sourceName.isEmpty()) fail(QStringLiteral("the sound server has no output device"));
    }

    const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, uint32_t(sampleRate), uint8_t(channels)};
    s.stream = pa_stream_new(s.context, s.name.constData(), &spec, nullptr);
    if (!s.stream) fail(QString::fromUtf8(pa_strerror(pa_context_errno(s.context))));
    pa_stream_set_state_callback(s.stream, &State::streamChanged, &s);
    pa_stream_set_read_callback(s.stream, &State::readable, &s);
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
        pa_threaded_mainloop_wait(s.loop);
    }
    s.recording = true;
    pa_threaded_mainloop_unlock(s.loop);
}

bool PulseAudioSource::recordingSystemAudio()
{
    return systemAudioRecordings > 0;
}

void PulseAudioSource::stop()
{
    state_->close();
    state_->recording = false;
}

} // namespace vesk::media
