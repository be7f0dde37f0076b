// The time from "stop" to the video in the library, all that the user waits for, for a recording of a 1920 × 1080
// display with moving windows and system sound, made by the real recorder on a private Xvfb and PulseAudio daemon;
// next to it, ffmpeg copying every packet of the saved video once, and the video's size divided by the sequential
// write speed of the disk that holds the work folder and the library. The program
// runs itself a second time, on the private display, to do the recording.
//   bench_recorder_stop [seconds, 60 by default] [parts, 1 by default: the take is paused a second between them]
//                       [microphone: the microphone too]
#include "DisplayRecording.h"
#include "Measure.h"
#include "MovingWindows.h"
#include "RecordingStage.h"
#include "app/FeatureHooks.h"
#include "library/AppModel.h"
#include "recording/Recorder.h"
#include "recording/RecordingWorkFolder.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

using vesk::bench::runUntil;

// What is recorded: how long, in how many parts, with the microphone or not.
struct Take {
    int seconds = 60;
    int parts = 1;
    bool microphone = false;

    static Take of(int argc, char** argv, int first)
    {
        Take take;
        if (argc > first) take.seconds = std::max(1, QString::fromLocal8Bit(argv[first]).toInt());
        if (argc > first + 1) take.parts = std::max(1, QString::fromLocal8Bit(argv[first + 1]).toInt());
        take.microphone = argc > first + 2 && qstrcmp(argv[first + 2], "microphone") == 0;
        return take;
    }
    QStringList arguments() const
    {
        QStringList list{QString::number(seconds), QString::number(parts)};
        if (microphone) list.append(QStringLiteral("microphone"));
        return list;
    }
};

// Bytes per second of writing `megabytes` to a new file in `folder` and syncing it.
double writeSpeed(const QString& folder, int megabytes)
{
    const QString path = QDir(folder).filePath(QStringLiteral("speed.bin"));
    const std::vector<char> block(1 << 20, 'x');
    QElapsedTimer clock;
    clock.start();
    const int file = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (file < 0) return 0;
    for (int written = 0; written < megabytes; ++written) {
        if (::write(file, block.data(), block.size()) != ssize_t(block.size())) break;
    }
    ::fsync(file);
    ::close(file);
    const double seconds = clock.nsecsElapsed() / 1e9;
    QFile::remove(path);
    return megabytes * double(1 << 20) / seconds;
}

int record(int argc, char** argv)
{
    QApplication app(argc, argv);
    const Take take = Take::of(argc, argv, 2);
    vesk::installFeatureHooks();
    auto& model = vesk::AppModel::shared();
    model.setMicrophone(take.microphone);
    if (!vesk::bench::startDisplayRecording()) return 1;
    auto& recorder = vesk::Recorder::shared();
    std::atomic<bool> moving = true;
    std::thread mover([&] { vesk::bench::moveWindows(qEnvironmentVariable("DISPLAY"), moving, 30); });
    using Phase = vesk::RecordingSession::Phase;
    for (int part = 1; part <= take.parts; ++part) {
        runUntil([] { return false; }, take.seconds * 1000 / take.parts);
        if (part == take.parts) break;
        recorder.pauseOrResume();
        runUntil([&] { return recorder.session().phase() == Phase::paused; }, 60000);
        runUntil([] { return false; }, 1000);
        recorder.pauseOrResume();
        runUntil([&] { return recorder.session().phase() == Phase::recording; }, 60000);
    }
    moving = false;
    mover.join();

    QElapsedTimer clock;
    clock.start();
    if (!vesk::bench::stopIntoLibrary()) return 1;
    const double stopToLibrary = clock.nsecsElapsed() / 1e9;
    const QString video = QDir(model.library()).filePath(model.items().first().filename);
    const qint64 bytes = QFileInfo(video).size();
    // What the least a Stop can cost comes to: every packet of the saved pictures and sound copied once.
    QTemporaryDir scratch(QDir(vesk::RecordingWorkFolder::home()).filePath(QStringLiteral("bench-XXXXXX")));
    const vesk::bench::Cost copied = vesk::bench::measure(RUSAGE_CHILDREN, [&] {
        vesk::bench::ffmpeg({QStringLiteral("-i"), video, QStringLiteral("-map"), QStringLiteral("0"), QStringLiteral("-c"),
                             QStringLiteral("copy"), scratch.filePath(QStringLiteral("copied.mp4"))});
    });
    const double speed = writeSpeed(vesk::RecordingWorkFolder::home(), 1024);
    std::printf("%d s in %d part(s) of 1920 x 1080 at 30 fps with system sound%s, %.1f MB\n", take.seconds, take.parts,
                take.microphone ? " and the microphone" : "", bytes / 1e6);
    std::printf("stop to library record      %6.2f s   (%s)\n", stopToLibrary, qPrintable(model.status()));
    std::printf("ffmpeg, the same copied     %6.2f s   (every packet of the saved video, %.2f s CPU)\n", copied.wall / 1000,
                copied.cpu / 1000);
    std::printf("size / sequential write     %6.2f s   (%.0f MB/s, 1 GB written and synced)\n", bytes / speed, speed / 1e6);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--record") == 0) return record(argc, argv);

    QCoreApplication app(argc, argv);
    vesk::bench::RecordingStage stage(vesk::bench::RecordingStage::Sound::tone);
    if (!stage.start()) return 1;
    return stage.runSelf(QStringList{QStringLiteral("--record")} + Take::of(argc, argv, 1).arguments());
}
