#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>
#include <vector>

namespace vesk::test {

// A private PulseAudio daemon for one test: no configuration of the machine's, one null sink as the
// default output (its monitor is the default input), a socket in a temporary folder. Tests play sound into
// it and record what it played without touching the user's sound. Stopped with the session.
class PulseAudioSession {
public:
    // Whether this machine has the programs the session runs.
    static bool available();

    PulseAudioSession();
    ~PulseAudioSession();
    PulseAudioSession(const PulseAudioSession&) = delete;
    PulseAudioSession& operator=(const PulseAudioSession&) = delete;

    bool isRunning() const { return running_; }
    // `base` with PULSE_SERVER pointing at this daemon.
    QProcessEnvironment environment(QProcessEnvironment base = QProcessEnvironment::systemEnvironment()) const;
    // Points this process's own sound clients at the daemon; the old PULSE_SERVER returns when the session ends.
    void serveThisProcess();

    // Plays a continuous sine tone into the null sink with a buffer of `latency` milliseconds, until the session
    // ends; returns once the server is playing it. Without a latency the player asks for none, as most do: the
    // sink then renders seconds ahead while nobody listens with a shorter one.
    bool playTone(int frequency = 440, int seconds = 60, std::optional<int> latency = 20);

    // Holds the daemon still, as a busy machine may hold it back, or lets it run on: the sink then renders the
    // time it missed at once.
    void hold(bool held);

    // Records what the null sink plays, as interleaved float stereo at 48 kHz; returns once recording has got
    // going, as what plays before then would be lost.
    bool startRecording();
    // Stops the recording and returns its samples.
    std::vector<float> stopRecording();

private:
    bool pactl(const QStringList& arguments, QString* output = nullptr) const;
    bool startHere(QProcess& process, const QString& program, const QStringList& arguments) const;

    QTemporaryDir folder_;
    QProcess daemon_;
    QProcess player_;
    QProcess recorder_;
    bool running_ = false;
    bool servingThisProcess_ = false;
    // PULSE_SERVER as it was before; null when it was not set.
    QByteArray previousServer_;
};

} // namespace vesk::test
