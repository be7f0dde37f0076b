/*
 * Runs a PulseAudio daemon as a child process and points this process at it through PULSE_SERVER.
 * The constructor waits for the daemon's socket file before it changes the variable, and the
 * destructor puts the old value back. startRecording() has parec write the sink's monitor to
 * heard.raw, and stopRecording() interrupts parec and reads that file back as floats, so the two
 * are called as a pair. The variable belongs to the whole process, so code elsewhere in it sees
 * the change too.
 */
#include "support/PrivateSoundServer.h"
#include "support/ChildProcess.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <csignal>
#include <cstring>
#include <stdexcept>

namespace vesk::test {

// Looks for the programs on the PATH: pulseaudio is the server, parec the recorder. It starts
// neither of them.
bool PrivateSoundServer::available()
{
    return !QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty()
        && !QStandardPaths::findExecutable(QStringLiteral("parec")).isEmpty();
}

PrivateSoundServer::PrivateSoundServer()
{
    const QString socket = home_.filePath(QStringLiteral("native"));
    address_ = QStringLiteral("unix:") + socket;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home_.path());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home_.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home_.filePath(QStringLiteral("config")));
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    environment.remove(QStringLiteral("DISPLAY"));
    server_.setProcessEnvironment(environment);
    server_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server_.setStandardOutputFile(QProcess::nullDevice());
    endsWithTest(server_, SIGTERM);
    // -n skips the default startup script, so just the modules named here are loaded. Without
    // --daemonize=no the server would leave the process that server_ tracks, and the idle time of
    // -1 keeps it up while no client is connected.
    server_.start(QStringLiteral("pulseaudio"),
                  {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                   QStringLiteral("--log-level=error"), QStringLiteral("-L"), QStringLiteral("module-null-sink sink_name=null"),
                   QStringLiteral("-L"), QStringLiteral("module-native-protocol-unix auth-anonymous=1 socket=") + socket});
    QDeadlineTimer deadline(10000);
    while (!QFileInfo::exists(socket)) {
        if (deadline.hasExpired() || server_.state() == QProcess::NotRunning) throw std::runtime_error("no sound server");
        QThread::msleep(20);
    }
    // The flag keeps a variable that was set but empty apart from one that was not set. This comes
    // after the wait, so a constructor that throws has not touched the variable.
    hadPrevious_ = qEnvironmentVariableIsSet("PULSE_SERVER");
    previous_ = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", address_.toUtf8());
}

PrivateSoundServer::~PrivateSoundServer()
{
    // The recorder is a client of the server, so it is ended while the server still runs.
    if (recorder_.state() != QProcess::NotRunning) stopRecording();
    if (hadPrevious_) {
        qputenv("PULSE_SERVER", previous_);
    } else {
        qunsetenv("PULSE_SERVER");
    }
    server_.terminate();
    if (!server_.waitForFinished(5000)) {
        server_.kill();
        server_.waitForFinished();
    }
}

void PrivateSoundServer::startRecording()
{
    recorder_.start(QStringLiteral("parec"), {QStringLiteral("--server=") + address_, QStringLiteral("--device=null.monitor"),
                                              QStringLiteral("--format=float32le"), QStringLiteral("--channels=2"),
                                              QStringLiteral("--rate=48000"), QStringLiteral("--latency-msec=20"),
                                              QStringLiteral("--raw"), home_.filePath(QStringLiteral("heard.raw"))});
    recorder_.waitForStarted();
    // Recording takes a moment to get going; what plays before then would be lost.
    QDeadlineTimer deadline(10000);
    while (QFileInfo(home_.filePath(QStringLiteral("heard.raw"))).size() == 0) {
        if (deadline.hasExpired() || recorder_.state() == QProcess::NotRunning) throw std::runtime_error("no recording");
        QThread::msleep(20);
    }
}

std::vector<float> PrivateSoundServer::stopRecording()
{
    // parec writes out what it holds only when interrupted.
    ::kill(pid_t(recorder_.processId()), SIGINT);
    if (!recorder_.waitForFinished(5000)) {
        recorder_.kill();
        recorder_.waitForFinished();
    }
    QFile file(home_.filePath(QStringLiteral("heard.raw")));
    file.open(QIODevice::ReadOnly);
    const QByteArray bytes = file.readAll();
    // The division drops a trailing part of a float. One second of stereo at 48 kHz is 384000
    // bytes, which gives 96000 samples, left and right in turn. The bytes are copied as they are,
    // which takes a little-endian machine to match float32le.
    std::vector<float> samples(size_t(bytes.size()) / sizeof(float));
    std::memcpy(samples.data(), bytes.constData(), samples.size() * sizeof(float));
    return samples;
}

} // namespace vesk::test
