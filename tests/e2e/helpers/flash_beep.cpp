// A window that flashes white while a beep is heard, every second, over a steady tone. The sound plays on
// the sound server's default sink, whose monitor is what a recording of system audio or of the microphone
// hears in the tests. The window turns white once the server has played the beep's first sample and black
// again after its last, so picture and sound agree within a few milliseconds. Prints "ready" once the sound
// plays, "flash <late ms>" as each flash is painted (how long after its beep began), and exits when its
// standard input closes. Argument: "x,y,width,height".
#include "platform/media/PulseAudioOutput.h"

#include <QApplication>
#include <QPainter>
#include <QWidget>
#include <QSocketNotifier>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <memory>

#include <unistd.h>

namespace {

using vesk::media::PulseAudioOutput;

constexpr int rate = 48000;
constexpr double period = 1.0;
constexpr double beepLength = 0.15;

// Whether the sound at `seconds` into the stream is a beep: the first comes a second in.
bool beeping(double seconds)
{
    return seconds >= 1.0 && std::fmod(seconds - 1.0, period) < beepLength;
}

class Flash : public QWidget {
public:
    explicit Flash(const PulseAudioOutput& sound)
        : sound_(sound)
    {
    }

    void setWhite(bool white)
    {
        if (white == white_) return;
        white_ = white;
        // Painted and sent to the server now, not at the next turn of the event loop.
        repaint();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter(this).fillRect(QRect(QPoint(), size()), white_ ? Qt::white : Qt::black);
        if (!white_) return;
        const double heard = sound_.now().seconds();
        std::printf("flash %.1f\n", (heard - 1.0 - period * std::floor((heard - 1.0) / period)) * 1000);
        std::fflush(stdout);
    }

private:
    const PulseAudioOutput& sound_;
    bool white_ = false;
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    const QStringList box = app.arguments().value(1).split(QLatin1Char(','));
    if (box.size() != 4) return 2;

    // Two seconds ahead: the tone plays on steadily while a busy machine holds this program back, and the
    // server's clock, which the flashes follow, tells what is heard whatever the buffer.
    const auto sound = PulseAudioOutput::connect(vesk::media::Time(2, 1));
    long long position = 0;
    if (!sound || !sound->start([&position](float* samples, size_t frames) {
            for (size_t i = 0; i < frames; ++i, ++position) {
                const double t = double(position) / rate;
                double value = 0.3 * std::sin(2 * M_PI * 440 * t);
                if (beeping(t)) value += 0.5 * std::sin(2 * M_PI * 1000 * t);
                samples[2 * i] = samples[2 * i + 1] = float(value);
            }
        })) {
        return 3;
    }

    Flash window(*sound);
    window.setWindowTitle(QStringLiteral("Flash and beep"));
    window.setAttribute(Qt::WA_OpaquePaintEvent);
    window.setGeometry(box[0].toInt(), box[1].toInt(), box[2].toInt(), box[3].toInt());
    window.show();

    bool announced = false;
    QTimer poll;
    poll.setTimerType(Qt::PreciseTimer);
    QObject::connect(&poll, &QTimer::timeout, &app, [&] {
        const double heard = sound->now().seconds();
        if (!announced && heard > 0.5) {
            announced = true;
            std::printf("ready\n");
            std::fflush(stdout);
        }
        window.setWhite(beeping(heard));
    });
    poll.start(1);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[64];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0) app.quit();
    });
    return app.exec();
}
