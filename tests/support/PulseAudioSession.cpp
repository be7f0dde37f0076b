/*
 * Runs a PulseAudio daemon with one null sink for a test, plays a generated tone into it and
 * records from its monitor. The constructor reports failure through running_, which is set once
 * `pactl info` succeeds; playTone() and startRecording() return false without it. Client programs
 * started here find the daemon through environment(), while this process's own PULSE_SERVER
 * changes only in serveThisProcess(). A recording passes through heard.raw in the session's
 * folder, which startRecording() watches for its first bytes and stopRecording() reads back.
 */
#include "support/PulseAudioSession.h"
#include "support/ChildProcess.h"

#include <QDataStream>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include <cmath>
#include <csignal>
#include <cstring>

namespace vesk::test {

bool PulseAudioSession::available()
{
    for (const char* program : {"pulseaudio", "pactl", "paplay", "parec"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty()) return false;
    }
    return true;
}

PulseAudioSession::PulseAudioSession()
{
    // Without a folder there is no place for the socket; nothing is started and isRunning() stays
    // false.
    if (!folder_.isValid()) return;
    const QString socket = folder_.filePath(QStringLiteral("native"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), folder_.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder_.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), folder_.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("PULSE_RUNTIME_PATH"), folder_.filePath(QStringLiteral("runtime")));
    env.insert(QStringLiteral("PULSE_STATE_PATH"), folder_.filePath(QStringLiteral("state")));
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    daemon_.setProcessEnvironment(env);
    daemon_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    daemon_.setStandardOutputFile(QProcess::nullDevice());
    // The socket lives in a private folder, so the anonymous access it allows stays with this user.
    vesk::test::startWithTest(daemon_, QStringLiteral("pulseaudio"),
                  {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                   QStringLiteral("--use-pid-file=no"), QStringLiteral("--disable-shm=yes"), QStringLiteral("--log-level=error"),
                   QStringLiteral("-L"), QStringLiteral("module-null-sink sink_name=vesk_test_sink"), QStringLiteral("-L"),
                   QStringLiteral("module-native-protocol-unix auth-anonymous=1 socket=%1").arg(socket)}, SIGTERM);
    if (!daemon_.waitForStarted(60000)) return;
    QElapsedTimer clock;
    clock.start();
    // A started process is not yet a server that answers, so `pactl info` is tried again and
    // again. After 20 seconds no further try begins and running_ stays false.
    while (clock.elapsed() < 20000 && daemon_.state() == QProcess::Running) {
        if (pactl({QStringLiteral("info")})) {
            running_ = true;
            return;
        }
        QThread::msleep(100);
    }
}

PulseAudioSession::~PulseAudioSession()
{
    // A daemon stopped by SIGSTOP would not act on the terminate() below until it is continued, so
    // it is let run first.
    hold(false);
    if (recorder_.state() != QProcess::NotRunning) stopRecording();
    if (servingThisProcess_) {
        // Null stands for a variable that was not set, so it is removed rather than left behind
        // empty.
        if (previousServer_.isNull()) {
            qunsetenv("PULSE_SERVER");
        } else {
            qputenv("PULSE_SERVER", previousServer_);
        }
    }
    // The player goes first, while the daemon it plays into is still there.
    for (QProcess* process : {&player_, &daemon_}) {
        if (process->state() == QProcess::NotRunning) continue;
        process->terminate();
        if (!process->waitForFinished(5000)) {
            process->kill();
            process->waitForFinished();
        }
    }
}

void PulseAudioSession::hold(bool held)
{
    // The state check matters: processId() is 0 for a process that is not running, and kill() with
    // 0 signals the caller's whole process group, the test included.
    if (daemon_.state() == QProcess::Running) ::kill(pid_t(daemon_.processId()), held ? SIGSTOP : SIGCONT);
}

QProcessEnvironment PulseAudioSession::environment(QProcessEnvironment base) const
{
    base.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:") + folder_.filePath(QStringLiteral("native")));
    return base;
}

void PulseAudioSession::serveThisProcess()
{
    // Only the first call saves the old value; a second one would take this daemon's own address
    // for it.
    if (!servingThisProcess_) previousServer_ = qgetenv("PULSE_SERVER");
    servingThisProcess_ = true;
    qputenv("PULSE_SERVER", environment().value(QStringLiteral("PULSE_SERVER")).toUtf8());
}

bool PulseAudioSession::pactl(const QStringList& arguments, QString* output) const
{
    QProcess process;
    process.setProcessEnvironment(environment());
    vesk::test::startWithTest(process, QStringLiteral("pactl"), arguments);
    // Covers a program that did not start, ran too long, crashed or reported an error. `output` is
    // left untouched in these cases.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        process.kill();
        return false;
    }
    if (output) *output = QString::fromUtf8(process.readAllStandardOutput());
    return true;
}

bool PulseAudioSession::startHere(QProcess& process, const QString& program, const QStringList& arguments) const
{
    process.setProcessEnvironment(environment());
    vesk::test::startWithTest(process, program, arguments);
    return process.waitForStarted(60000);
}

bool PulseAudioSession::playTone(int frequency, int seconds, std::optional<int> latency)
{
    if (!running_) return false;
    // A stereo 16-bit WAV at 48 kHz, half of full scale (about −9 dB mean).
    const int rate = 48000;
    const quint32 frames = quint32(rate * seconds);
    QFile file(folder_.filePath(QStringLiteral("tone.wav")));
    if (!file.open(QIODevice::WriteOnly)) return false;
    QDataStream out(&file);
    out.setByteOrder(QDataStream::LittleEndian);
    // Two channels of two bytes each make four bytes a frame: one second is 48000 frames and
    // 192000 bytes.
    const quint32 bytes = frames * 4;
    out.writeRawData("RIFF", 4);
    // The RIFF size counts what follows it: 36 more header bytes and the sound, so 192036 for one
    // second.
    out << quint32(36 + bytes);
    out.writeRawData("WAVEfmt ", 8);
    // In order: length of the format block, PCM, channels, frames a second, bytes a second, bytes
    // a frame, bits a sample.
    out << quint32(16) << quint16(1) << quint16(2) << quint32(rate) << quint32(rate * 4) << quint16(4) << quint16(16);
    out.writeRawData("data", 4);
    out << bytes;
    for (quint32 i = 0; i < frames; ++i) {
        const auto value = qint16(std::lround(16384 * std::sin(2 * M_PI * frequency * double(i) / rate)));
        out << value << value;
    }
    // Closing flushes the samples to disk before the player opens the file.
    file.close();
    QStringList arguments{file.fileName()};
    if (latency) arguments.prepend(QStringLiteral("--latency-msec=%1").arg(*latency));
    if (!startHere(player_, QStringLiteral("paplay"), arguments)) return false;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 20000) {
        // A fresh null sink renders its first two seconds at once; sound is only heard on time once that
        // block has drained to the tone's short buffer.
        QString sinks;
        if (pactl({QStringLiteral("list"), QStringLiteral("sinks")}, &sinks) && sinks.contains(QLatin1String("RUNNING"))) {
            if (!latency) return true;
            // The daemon has a single sink, so the first match is its latency. A report of 2000000
            // usec keeps the loop waiting, while 20000 is under the 50 ms limit and ends it.
            const auto rendered = QRegularExpression(QStringLiteral("Latency: (\\d+) usec")).match(sinks);
            if (rendered.hasMatch() && rendered.captured(1).toLongLong() < 50000) return true;
        }
        QThread::msleep(50);
    }
    // The player is left running here; the destructor ends it.
    return false;
}

bool PulseAudioSession::startRecording()
{
    if (!running_) return false;
    const QString heard = folder_.filePath(QStringLiteral("heard.raw"));
    if (!startHere(recorder_, QStringLiteral("parec"),
                   {QStringLiteral("--device=vesk_test_sink.monitor"), QStringLiteral("--format=float32le"),
                    QStringLiteral("--channels=2"), QStringLiteral("--rate=48000"), QStringLiteral("--latency-msec=20"),
                    QStringLiteral("--raw"), heard})) {
        return false;
    }
    QElapsedTimer clock;
    clock.start();
    // The first bytes in the file show that sound is arriving, which a started parec alone does
    // not.
    while (QFileInfo(heard).size() == 0) {
        if (clock.elapsed() > 20000 || recorder_.state() == QProcess::NotRunning) return false;
        QThread::msleep(20);
    }
    return true;
}

std::vector<float> PulseAudioSession::stopRecording()
{
    // A recorder that has already ended has no process to signal; what it wrote is still read
    // below.
    if (recorder_.state() != QProcess::NotRunning) {
        // parec writes out what it holds only when interrupted.
        ::kill(pid_t(recorder_.processId()), SIGINT);
        if (!recorder_.waitForFinished(5000)) {
            recorder_.kill();
            recorder_.waitForFinished();
        }
    }
    QFile file(folder_.filePath(QStringLiteral("heard.raw")));
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    // Counts whole floats, so a cut-off last one is dropped; an empty file gives an empty vector.
    std::vector<float> samples(size_t(bytes.size()) / sizeof(float));
    std::memcpy(samples.data(), bytes.constData(), samples.size() * sizeof(float));
    return samples;
}

} // namespace vesk::test
