/*
 * Plays the samples a fill callback produces through a PulseAudio stream and tells how much has
 * been heard. One connection and its loop thread last as long as the object, while each start
 * makes a new stream and stop drops it. The server's requests run the fill on the loop's thread;
 * the other calls come from the caller's thread and share the state under the loop's lock.
 */
#include "platform/media/PulseAudioOutput.h"

#include "platform/media/AudioMix.h"
#include "platform/media/PulseAudioSource.h"

#include <algorithm>

#include <pulse/pulseaudio.h>

#include <vector>

namespace vesk::media {

struct PulseAudioOutput::State {
    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    pa_stream* stream = nullptr;
    Fill fill;
    std::vector<float> scratch;
    // The furthest stream time seen since the last start, in microseconds; it outlives stop.
    pa_usec_t heard = 0;
    pa_usec_t buffer = 0;

    // Also cleans up after a connect that gave up halfway, hence the null checks. The thread is
    // stopped first, without the lock held, so no callback can run while the stream and context
    // are released.
    ~State()
    {
        if (!loop) return;
        pa_threaded_mainloop_stop(loop);
        if (stream) pa_stream_unref(stream);
        if (context) {
            pa_context_disconnect(context);
            pa_context_unref(context);
        }
        pa_threaded_mainloop_free(loop);
    }

    static void signal(pa_threaded_mainloop* loop) { pa_threaded_mainloop_signal(loop, 0); }

    // Runs on the loop's thread with the loop locked.
    static void write(pa_stream* stream, size_t bytes, void* data)
    {
        auto* state = static_cast<State*>(data);
        const size_t frames = bytes / (sizeof(float) * AudioMix::kChannels);
        // Zeroed first, so frames the fill leaves unwritten are silent.
        state->scratch.assign(frames * AudioMix::kChannels, 0.0f);
        if (state->fill) state->fill(state->scratch.data(), frames);
        // Played on in silence while system audio is recorded, so the player's clock runs as before.
        if (PulseAudioSource::recordingSystemAudio()) std::fill(state->scratch.begin(), state->scratch.end(), 0.0f);
        pa_stream_write(stream, state->scratch.data(), frames * sizeof(float) * AudioMix::kChannels, nullptr, 0, PA_SEEK_RELATIVE);
    }
};

std::unique_ptr<PulseAudioOutput> PulseAudioOutput::connect(const Time& buffer)
{
    auto state = std::make_unique<State>();
    // Microseconds: the default of 1/10 s gives 100000, and a negative length counts as 0.
    state->buffer = pa_usec_t(std::max<qint64>(0, buffer.converted(1000000).value()));
    state->loop = pa_threaded_mainloop_new();
    if (!state->loop) return nullptr;
    state->context = pa_context_new(pa_threaded_mainloop_get_api(state->loop), "Vesk");
    if (!state->context) return nullptr;
    pa_context_set_state_callback(
        state->context, [](pa_context*, void* loop) { State::signal(static_cast<pa_threaded_mainloop*>(loop)); }, state->loop);
    if (pa_context_connect(state->context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return nullptr;
    if (pa_threaded_mainloop_start(state->loop) < 0) return nullptr;
    pa_threaded_mainloop_lock(state->loop);
    pa_context_state_t context = pa_context_get_state(state->context);
    // The wait releases the lock while it sleeps and the state callback wakes it; checking the
    // state under the lock means no change is missed. A failed or terminated context ends the loop
    // too.
    while (PA_CONTEXT_IS_GOOD(context) && context != PA_CONTEXT_READY) {
        pa_threaded_mainloop_wait(state->loop);
        context = pa_context_get_state(state->context);
    }
    pa_threaded_mainloop_unlock(state->loop);
    if (context != PA_CONTEXT_READY) return nullptr;
    return std::unique_ptr<PulseAudioOutput>(new PulseAudioOutput(std::move(state)));
}

PulseAudioOutput::PulseAudioOutput(std::unique_ptr<State> state)
    : state_(std::move(state))
{
}

PulseAudioOutput::~PulseAudioOutput()
{
    stop();
}

bool PulseAudioOutput::start(Fill fill)
{
    stop();
    State& s = *state_;
    pa_threaded_mainloop_lock(s.loop);
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, AudioMix::kSampleRate, AudioMix::kChannels};
    s.stream = pa_stream_new(s.context, "Preview", &spec, nullptr);
    bool ready = false;
    if (s.stream) {
        // Set before the stream connects, because the server may ask for sound while the wait
        // below has released the lock.
        s.fill = std::move(fill);
        s.heard = 0;
        pa_stream_set_state_callback(
            s.stream, [](pa_stream*, void* loop) { State::signal(static_cast<pa_threaded_mainloop*>(loop)); }, s.loop);
        pa_stream_set_write_callback(s.stream, &State::write, &s);
        const uint32_t target = uint32_t(pa_usec_to_bytes(s.buffer, &spec));
        // Only the target length is chosen; the server picks the other values.
        const pa_buffer_attr attributes{uint32_t(-1), target, uint32_t(-1), uint32_t(-1), uint32_t(-1)};
        const auto flags = pa_stream_flags_t(PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_ADJUST_LATENCY);
        if (pa_stream_connect_playback(s.stream, nullptr, &attributes, flags, nullptr, nullptr) == 0) {
            pa_stream_state_t state = pa_stream_get_state(s.stream);
            while (PA_STREAM_IS_GOOD(state) && state != PA_STREAM_READY) {
                pa_threaded_mainloop_wait(s.loop);
                state = pa_stream_get_state(s.stream);
            }
            ready = state == PA_STREAM_READY;
        }
    }
    pa_threaded_mainloop_unlock(s.loop);
    // Drops the half-made stream and the fill after a failure.
    if (!ready) stop();
    return ready;
}

// May be repeated, and keeps the connection for a later start. The fill runs under this lock, so
// none is under way once it is taken, and clearing the callbacks keeps another from beginning.
void PulseAudioOutput::stop()
{
    State& s = *state_;
    pa_threaded_mainloop_lock(s.loop);
    if (s.stream) {
        pa_stream_set_write_callback(s.stream, nullptr, nullptr);
        pa_stream_set_state_callback(s.stream, nullptr, nullptr);
        pa_stream_disconnect(s.stream);
        pa_stream_unref(s.stream);
        s.stream = nullptr;
    }
    s.fill = nullptr;
    pa_threaded_mainloop_unlock(s.loop);
}

Time PulseAudioOutput::now() const
{
    State& s = *state_;
    pa_threaded_mainloop_lock(s.loop);
    pa_usec_t heard = 0;
    // Interpolated times can step back: after 500000, a reading of 498000 still gives 500000.
    // Without a stream or a first timing reading, the last value stands.
    if (s.stream && pa_stream_get_time(s.stream, &heard) == 0) s.heard = std::max(s.heard, heard);
    const pa_usec_t result = s.heard;
    pa_threaded_mainloop_unlock(s.loop);
    return Time(qint64(result), 1000000);
}

} // namespace vesk::media
