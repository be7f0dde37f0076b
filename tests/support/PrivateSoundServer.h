#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace vesk::test {

// A PulseAudio server of its own with one null sink, in a throw-away home, so tests can play sound and
// record what was played without touching the user's sound. While it lives, PULSE_SERVER points this
// process at it; the server stops and the old value returns when it goes.
class PrivateSoundServer {
public:
    // Whether a server can be started on this machine.
    static bool available();

    // Throws std::runtime_error when the server does not come up within ten seconds.
    PrivateSoundServer();
    ~PrivateSoundServer();
    PrivateSoundServer(const PrivateSoundServer&) = delete;
    PrivateSoundServer& operator=(const PrivateSoundServer&) = delete;

    // Starts recording what the null sink plays, as interleaved float stereo at 48 kHz.
    void startRecording();
    // Stops the recording and returns its samples.
    std::vector<float> stopRecording();

private:
    QTemporaryDir home_;
    QString address_;
    QByteArray previous_;
    bool hadPrevious_ = false;
    QProcess server_;
    QProcess recorder_;
};

} // namespace vesk::test
