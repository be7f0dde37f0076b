#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace vesk::test {

// A private PulseAudio daemon for one test: no configuration of the machine's, one null sink as the
// default output (its monitor is the default input), a socket in a temporary folder. Stopped with the
// session.
class PulseAudioSession {
public:
    PulseAudioSession();
    ~PulseAudioSession();
    PulseAudioSession(const PulseAudioSession&) = delete;
    PulseAudioSession& operator=(const PulseAudioSession&) = delete;

    bool isRunning() const { return running_; }
    // `base` with PULSE_SERVER pointing at this daemon.
    QProcessEnvironment environment(QProcessEnvironment base = QProcessEnvironment::systemEnvironment()) const;

    // Plays a continuous sine tone into the null sink with a short buffer, until the session ends; returns
    // once the server is playing it.
    bool playTone(int frequency = 440, int seconds = 60);

private:
    bool pactl(const QStringList& arguments, QString* output = nullptr) const;

    QTemporaryDir folder_;
    QProcess daemon_;
    QProcess player_;
    bool running_ = false;
};

} // namespace vesk::test
