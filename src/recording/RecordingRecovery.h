#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

namespace vesk {

class AppModel;

// Brings back what a recording cut short by a crash (Vesk or the display server killed) left in its work
// folder: the finished parts and the part being written at that moment, up to where its writing stopped, each
// with its camera picture where it had one, joined in recording order. Run once at start-up.
class RecordingRecovery {
public:
    struct Found {
        // The recovered videos, in the folder, in recording order; none when nothing was playable. One
        // unless the parts could not be joined.
        QStringList videos;
        // Their length together, and the size of their pictures.
        double seconds = 0;
        QSize size;
        // A recorded file was there, playable or not.
        bool hadFootage = false;
        // Camera pictures were recorded that the videos do not show.
        bool cameraLost = false;
    };

    // Blocks: reads the work folder and writes the recovered videos into it.
    static Found recover(const QString& folder);

    // Every leftover work folder of the user's in `temporary` that no running Vesk holds: its videos go into
    // the library, one sentence per folder goes into the status line, and the folder is removed. A folder
    // whose videos cannot be added is kept, and the sentence says where. Main thread.
    static QCoro::Task<> run(AppModel& model, QString temporary);

    static QString title();
    static QString recoveredSentence(double seconds);
    static QString lostSentence();
    static QString cameraLostSentence();
};

} // namespace vesk
