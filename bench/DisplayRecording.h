#pragma once

// A take of the whole display by the real recorder, for the benchmarks that run themselves on a private stage to
// record it: the waits of the event loop, and the start and the stop that lead to the video in the library.
#include "library/AppModel.h"
#include "recording/Recorder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace vesk::bench {

// Waits on the event loop until `condition`, looking every 20 ms without spinning, as the recorder shares the
// machine with nothing of the benchmark's; false once `milliseconds` have passed.
inline bool runUntil(const std::function<bool()>& condition, int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    QTimer tick;
    tick.start(20);
    while (!condition()) {
        if (clock.elapsed() > milliseconds) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Starts recording the display and waits until the recorder records; false, with why printed, when it did not.
inline bool startDisplayRecording()
{
    auto& model = AppModel::shared();
    auto& recorder = Recorder::shared();
    if (!recorder.start(RecordingMode::display)) {
        std::fprintf(stderr, "the recording was refused: %s\n", qPrintable(model.status()));
        return false;
    }
    if (!runUntil([&] { return model.recording() && !recorder.isPreparing(); }, 60000)) {
        std::fprintf(stderr, "the recording did not start: %s\n", qPrintable(model.status()));
        return false;
    }
    return true;
}

// Stops the recording and waits until its video is in the library; false, with why printed, when it was not saved.
inline bool stopIntoLibrary()
{
    auto& model = AppModel::shared();
    Recorder::shared().session().stop();
    // The session is idle before the video is added to the library: the record is what ends the wait.
    if (!runUntil([&] { return !model.items().isEmpty(); }, 600000)) {
        std::fprintf(stderr, "the recording was not saved: %s\n", qPrintable(model.status()));
        return false;
    }
    return true;
}

} // namespace vesk::bench
