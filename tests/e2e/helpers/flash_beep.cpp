// A window that flashes white while a beep is heard, every second, over a steady tone. The sound plays on
// the sound server's default sink, whose monitor is what a recording of system audio or of the microphone
// hears in the tests. Prints "ready" once the sound plays and its clock is known, then "flash <beep> <late ms>"
// as each flash has reached the X server: its beep's number (1 to 127, then 1 again; drawn into the flash)
// and at most how long after its beep began the server had it. Exits when its standard input closes.
// Argument: "x,y,width,height".
//
// The clock is the server's own: each timing report says how much of the stream the sink had played at some
// moment between the asking and the answer, so the moment the stream's first sample was heard lies in that
// span less what was played. A busy machine widens some spans, but their overlap stays as narrow as the
// quickest answer. The client library's interpolated clock is not used: it smooths the reports and, on a
// busy machine, has been seen to lag what was heard by 50 ms for seconds, which drew the flashes that late.
#include <QApplication>
#include <QPainter>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <pulse/pulseaudio.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

#include <unistd.h>

namespace {

constexpr int rate = 48000;
constexpr int channels = 2;
constexpr double period = 1.0;
constexpr double beepLength = 0.15;
// Played ahead of the sink: the tone plays on steadily while a busy machine holds this program back.
constexpr pa_usec_t buffer = 2'000'000;
// The clock is known once the moment the first sample was heard is known this closely.
constexpr double knownWithin = 0.002;

double now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Whether the sound at `seconds` into the stream is a beep: the first comes a second in.
bool beeping(double seconds)
{
    return seconds >= 1.0 && std::fmod(seconds - 1.0, period) < beepLength;
}

// The start of the beep under way at `seconds` into the stream.
double beepStart(double seconds)
{
    return 1.0 + period * std::floor((seconds - 1.0) / period);
}

// The tone with its beeps, played on the default sink, and when its first sample was heard on the monotonic
// clock: somewhere between `earliest` and `latest`.
class Sound {
public:
    struct Start {
        double earliest;
        double latest;
    };

    ~Sound()
    {
        if (!loop_) return;
        pa_threaded_mainloop_stop(loop_);
        if (stream_) {
            pa_stream_disconnect(stream_);
            pa_stream_unref(stream_);
        }
        if (context_) {
            pa_context_disconnect(context_);
            pa_context_unref(context_);
        }
        pa_threaded_mainloop_free(loop_);
    }

    bool start()
    {
        loop_ = pa_threaded_mainloop_new();
        if (!loop_) return false;
        context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "flash_beep");
        if (!context_) return false;
        pa_context_set_state_callback(context_, &Sound::signal, this);
        if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return false;
        if (pa_threaded_mainloop_start(loop_) < 0) return false;
        pa_threaded_mainloop_lock(loop_);
        const bool ready = connect();
        pa_threaded_mainloop_unlock(loop_);
        return ready;
    }

    // Asks the server how much it has played; the answer narrows start().
    void ask()
    {
        pa_threaded_mainloop_lock(loop_);
        asked_.push_back(now());
        if (pa_operation* operation = pa_stream_update_timing_info(stream_, &Sound::answered, this)) {
            pa_operation_unref(operation);
        } else {
            asked_.pop_back();
        }
        pa_threaded_mainloop_unlock(loop_);
    }

    std::optional<Start> started() const
    {
        std::lock_guard guard(lock_);
        return start_;
    }

private:
    bool connect()
    {
        for (;;) {
            const pa_context_state_t state = pa_context_get_state(context_);
            if (state == PA_CONTEXT_READY) break;
            if (!PA_CONTEXT_IS_GOOD(state)) return false;
            pa_threaded_mainloop_wait(loop_);
        }
        const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, rate, channels};
        stream_ = pa_stream_new(context_, "Flash and beep", &spec, nullptr);
        if (!stream_) return false;
        pa_stream_set_state_callback(stream_, &Sound::signalStream, this);
        pa_stream_set_write_callback(stream_, &Sound::write, this);
        const pa_buffer_attr attributes{uint32_t(-1), uint32_t(pa_usec_to_bytes(buffer, &spec)), uint32_t(-1), uint32_t(-1),
                                        uint32_t(-1)};
        if (pa_stream_connect_playback(stream_, nullptr, &attributes, PA_STREAM_ADJUST_LATENCY, nullptr, nullptr) < 0) {
            return false;
        }
        for (;;) {
            const pa_stream_state_t state = pa_stream_get_state(stream_);
            if (state == PA_STREAM_READY) return true;
            if (!PA_STREAM_IS_GOOD(state)) return false;
            pa_threaded_mainloop_wait(loop_);
        }
    }

    static void signal(pa_context*, void* data) { pa_threaded_mainloop_signal(static_cast<Sound*>(data)->loop_, 0); }
    static void signalStream(pa_stream*, void* data) { pa_threaded_mainloop_signal(static_cast<Sound*>(data)->loop_, 0); }

    static void write(pa_stream* stream, size_t bytes, void* data)
    {
        auto* sound = static_cast<Sound*>(data);
        const size_t frames = bytes / (sizeof(float) * channels);
        std::vector<float> samples(frames * channels);
        for (size_t i = 0; i < frames; ++i, ++sound->position_) {
            const double t = double(sound->position_) / rate;
            double value = 0.3 * std::sin(2 * M_PI * 440 * t);
            if (beeping(t)) value += 0.5 * std::sin(2 * M_PI * 1000 * t);
            samples[channels * i] = samples[channels * i + 1] = float(value);
        }
        pa_stream_write(stream, samples.data(), samples.size() * sizeof(float), nullptr, 0, PA_SEEK_RELATIVE);
    }

    static void answered(pa_stream* stream, int success, void* data)
    {
        auto* sound = static_cast<Sound*>(data);
        const double answer = now();
        if (sound->asked_.empty()) return;
        const double asked = sound->asked_.front();
        sound->asked_.pop_front();
        const pa_timing_info* timing = success ? pa_stream_get_timing_info(stream) : nullptr;
        // Until the sink plays the stream, what it has read is not yet heard.
        if (!timing || !timing->playing || timing->read_index_corrupt || timing->read_index < 0) return;
        const pa_usec_t read = pa_bytes_to_usec(uint64_t(timing->read_index), pa_stream_get_sample_spec(stream));
        if (read <= timing->sink_usec) return;
        const double played = double(read - timing->sink_usec) / 1e6;
        const Start span{asked - played, answer - played};
        std::lock_guard guard(sound->lock_);
        // A span that misses the others means the sink skipped, stalled or drifted: the stream is heard from a
        // new moment.
        if (!sound->start_ || span.earliest > sound->start_->latest || span.latest < sound->start_->earliest) {
            sound->start_ = span;
        } else {
            sound->start_ = Start{std::max(span.earliest, sound->start_->earliest), std::min(span.latest, sound->start_->latest)};
        }
    }

    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
    // Samples written so far; on the loop's thread.
    long long position_ = 0;
    // When each unanswered question was asked; on the loop's thread or under its lock.
    std::deque<double> asked_;
    mutable std::mutex lock_;
    std::optional<Start> start_;
};

// While white, the top edge holds the beep's number in `bits` blocks, lowest first, white for a one, so that
// a test can tell which flash a video shows.
class Flash : public QWidget {
public:
    static constexpr int bits = 7;

    // Drawn white with the beep's number, or black, sent to the X server and waited for: returns once the
    // server has the picture.
    void present(std::optional<int> beep)
    {
        beep_ = beep;
        repaint();
        xcb_connection_t* x = qApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
        std::free(xcb_get_input_focus_reply(x, xcb_get_input_focus(x), nullptr));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), beep_ ? Qt::white : Qt::black);
        if (!beep_) return;
        const int block = width() / bits;
        for (int bit = 0; bit < bits; ++bit) {
            if (!(*beep_ & (1 << bit))) painter.fillRect(QRect(bit * block, 0, block, height() / 4), Qt::black);
        }
    }

private:
    std::optional<int> beep_;
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    const QStringList box = app.arguments().value(1).split(QLatin1Char(','));
    if (box.size() != 4) return 2;

    Sound sound;
    if (!sound.start()) return 3;

    Flash window;
    window.setWindowTitle(QStringLiteral("Flash and beep"));
    window.setAttribute(Qt::WA_OpaquePaintEvent);
    window.setGeometry(box[0].toInt(), box[1].toInt(), box[2].toInt(), box[3].toInt());
    window.show();

    QTimer ask;
    QObject::connect(&ask, &QTimer::timeout, &app, [&sound] { sound.ask(); });
    ask.start(20);

    bool announced = false;
    bool white = false;
    QTimer poll;
    poll.setTimerType(Qt::PreciseTimer);
    QObject::connect(&poll, &QTimer::timeout, &app, [&] {
        const std::optional<Sound::Start> start = sound.started();
        if (!start) return;
        // What has surely been heard by now: a flash is never drawn before its beep.
        const double heard = now() - start->latest;
        if (!announced) {
            if (heard < 0.5 || start->latest - start->earliest > knownWithin) return;
            announced = true;
            std::printf("ready\n");
            std::fflush(stdout);
        }
        if (beeping(heard) == white) return;
        white = !white;
        // Numbered from 1: a number whose blocks are all black is none.
        const int beep = 1 + int(std::lround(beepStart(heard) - 1)) % ((1 << Flash::bits) - 1);
        window.present(white ? std::optional(beep) : std::nullopt);
        if (!white) return;
        // The beep began at the earliest moment the clock allows.
        const double late = now() - (start->earliest + beepStart(heard));
        std::printf("flash %d %.1f\n", beep, late * 1000);
        std::fflush(stdout);
    });
    poll.start(1);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[64];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0) app.quit();
    });
    return app.exec();
}
