#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

namespace vesk {

class AppModel;

// Brings back what a recording cut short by a crash (Vesk or the display server killed) left in its work
// folder: the finished parts and the part being written at that moment, up to where its writing stopped, each
// with its camera picture where it had one, joined in recording order under the sound of their take. Run once at
// start-up.
class RecordingRecovery {
public:
    struct Video {
        QString path;
        // Its title in the library.
        QString title;
    };
    // How the parts of a take that could not be joined came back.
    enum class Separated { no, alone, withTheirSound };
    struct Found {
        // The recovered videos, in the folder, in recording order; none when nothing was playable. One for each
        // take (two when a restart was cut short before the new take replaced the earlier), or one for each part
        // of a take whose parts could not be joined.
        QList<Video> videos;
        // Their length together, and the size of their pictures.
        double seconds = 0;
        QSize size;
        // A recorded file was there, playable or not.
        bool hadFootage = false;
        // Camera pictures were recorded that the videos do not show.
        bool cameraLost = false;
        // How many takes came back.
        int takes = 0;
        Separated separated = Separated::no;
        // Recorded pictures that could not be played are missing from the videos.
        bool picturesLost = false;
        // Sound files in the folder, complete, that could not go under all of their pictures.
        QStringList keptSounds;
        // A take came back without the sound it was recorded with, or chosen for it.
        bool soundLost = false;
        // Seconds into a take's pictures where its sound begins, the sound server having answered late; 0 when
        // every take's sound begins with its pictures.
        double soundLate = 0;
        // Sound files in the folder, complete, of takes none of whose pictures could be played.
        QStringList soundsWithoutPictures;
        // Something recorded could not be read or made playable, or the folder holds what the recorder never
        // writes there (a link, a pipe, a folder): the folder is kept.
        bool unreadable = false;
    };

    // Blocks: reads the work folder and writes the recovered videos into it.
    static Found recover(const QString& folder);

    // What the user is told of a folder's recovery.
    static QStringList sentences(const Found& found, const QString& folder);
    // Whether the folder stays for the user: it holds recorded files that are in no recovered video.
    static bool keeps(const Found& found);

    // Every leftover work folder of the user's in `places` that no running Vesk holds: its videos go into the
    // library, each once however often this is cut short, what came back of it is said in the status line, and
    // the folder is removed. A folder whose videos cannot be added, or that keeps what is in none of them, is
    // kept, and the status line says where. Main thread.
    static QCoro::Task<> run(AppModel& model, QStringList places);

    static QString title();
    static QString recoveredSentence(double seconds);
    static QString lostSentence();
    static QString cameraLostSentence();
    static QString restartedSentence();
    static QString separatedSentence(Separated separated);
    static QString picturesLostSentence();
    static QString soundKeptSentence(const QStringList& sounds);
    static QString soundLostSentence();
    static QString soundLateSentence(double seconds);
    static QString soundWithoutPicturesSentence(const QStringList& sounds);
    static QString unreadableKeptSentence(const QString& folder);
};

} // namespace vesk
