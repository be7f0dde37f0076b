#pragma once

// What the recording benchmarks record: a private Xvfb (1920 × 1080 unless asked otherwise) showing three
// coloured windows of the test pattern and, when asked for, a private PulseAudio daemon playing a tone.
#include "support/BuiltProgram.h"
#include "support/PulseAudioSession.h"
#include "support/XvfbSession.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <cstdio>
#include <optional>

namespace vesk::bench {

class RecordingStage {
public:
    enum class Sound { none, tone };

    // `screen`: Xvfb's screen, as "WIDTHxHEIGHTxDEPTH".
    explicit RecordingStage(Sound sound, const QString& screen = QStringLiteral("1920x1080x24"))
        : x_(screen)
    {
        if (sound == Sound::tone) sound_.emplace();
    }
    ~RecordingStage()
    {
        pattern_.closeWriteChannel();
        pattern_.waitForFinished(5000);
    }
    RecordingStage(const RecordingStage&) = delete;
    RecordingStage& operator=(const RecordingStage&) = delete;

    // Starts the tone and the test pattern; false, with what did not start printed, when the stage is not set.
    bool start()
    {
        if (!x_.isRunning() || (sound_ && !sound_->isRunning())) {
            std::fprintf(stderr, sound_ ? "Xvfb or PulseAudio did not start\n" : "Xvfb did not start\n");
            return false;
        }
        if (sound_) sound_->playTone();
        pattern_.setProcessEnvironment(x_.environment());
        pattern_.start(test::builtProgram(QStringLiteral("screen_fixture")),
                       {QStringLiteral("A;normal;#d83020;0,0,640,400"), QStringLiteral("B;normal;#2050d0;0,0,500,500"),
                        QStringLiteral("C;normal;#30b050;0,0,800,300")});
        if (!pattern_.waitForReadyRead(20000)) {
            std::fprintf(stderr, "the test pattern did not start (build the e2e tests first)\n");
            return false;
        }
        return true;
    }

    const test::XvfbSession& x() const { return x_; }
    // The display's environment, with the sound server's when it has one.
    QProcessEnvironment environment() const { return sound_ ? sound_->environment(x_.environment()) : x_.environment(); }

    // Runs this program again on the stage (its display and sound server, on Qt's xcb platform, with `extra` on
    // top), its output forwarded, until it ends; its exit code.
    int runSelf(const QStringList& arguments, const QProcessEnvironment& extra = {}) const
    {
        QProcessEnvironment environment = this->environment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(extra);
        QProcess self;
        self.setProcessEnvironment(environment);
        self.setProcessChannelMode(QProcess::ForwardedChannels);
        self.start(QCoreApplication::applicationFilePath(), arguments);
        self.waitForFinished(-1);
        return self.exitCode();
    }

private:
    test::XvfbSession x_;
    std::optional<test::PulseAudioSession> sound_;
    QProcess pattern_;
};

} // namespace vesk::bench
