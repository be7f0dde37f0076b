#pragma once

#include "library/CancellableTask.h"
#include "platform/media/Asset.h"
#include "platform/media/Joiner.h"
#include "recording/RecordingPart.h"
#include "recording/RecordingResult.h"
#include "recording/capture/CameraMovieExport.h"

#include <QList>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vesk {

// Turns the recorded parts of a recording into its final files. No state: every call works on its arguments
// only. The media work runs on the thread pool; the calls resume on the caller's (main) thread. `cancel`, when
// given, is the caller's task: cancelling it ends the call with CancellationError at its next check.
class RecordingAssembly {
public:
    // Whether a finished part file holds playable video, with what it holds; reads only.
    static QCoro::Task<media::Asset> validate(QString path);
    // The same, blocking: throws VeskError when the file holds no playable video.
    static void checkPlayable(const QString& path);
    static void checkPlayable(const media::Asset& asset);

    // Joins MP4 files back to back into `output` by copying their packets (the media engine's joiner), with the
    // take's `sound` under them when given. The parts are only read; an output that a failed or cancelled join
    // began is removed, an existing file is never touched.
    // Returns the video range of each part, in order.
    static QCoro::Task<std::vector<media::TimeRange>> join(QStringList parts, QString output,
                                                           std::optional<media::Joiner::Sound> sound = std::nullopt,
                                                           std::shared_ptr<CancellableTask> cancel = nullptr);

    // What joinEachWithItsSound made: a file for each one given, in order, and how many of them have no sound.
    struct Separate {
        QStringList files;
        int withoutSound = 0;
    };
    // Each file joined alone with its stretch of `sound`, the files lying back to back on it from `sound.start`,
    // with its cursor file: for files that cannot be joined together. A file whose own join fails stays as it
    // is, without sound. Blocks; throws what `checkCancelled` throws, and VeskError or PlatformError when the
    // length of a file cannot be read.
    static Separate joinEachWithItsSound(const QStringList& files, const media::Joiner::Sound& sound,
                                         const QString& directory, const std::function<void()>& checkCancelled = {});

    // Deletes the videos, cursor files, camera clips, camera notes and sound (with its note) of a take that was
    // restarted: only regular files and links lying directly in `folder`, never a folder, never a link's target.
    // Reports nothing.
    static void discardRestartedParts(const QList<RecordingPart>& parts, const QString& folder);

    // Completes the take's sound, composites each part that has a camera clip, joins the files with the sound
    // (one file without sound stays as it is) and merges their cursor files, all in `directory`; files that
    // cannot be joined together are each joined with their stretch of the sound. Throws only VeskError "No
    // recorded parts are available." and CancellationError; every other failure falls back to files that
    // exist, with its sentence in the warning: sound that cannot be read goes under no file, and sound that is
    // not under every file is the result's kept sound. Deletes nothing. `progress`, when given, is told on the
    // main thread how much of the save is done, from 0 to 1, while camera composites are written.
    static QCoro::Task<RecordingResult> finish(QList<RecordingPart> parts, QString directory,
                                               std::shared_ptr<CancellableTask> cancel = nullptr,
                                               CameraMovieExport::Function cameraExport = &CameraMovieExport::exportMovie,
                                               std::function<void(double)> progress = {});

    // What the take is missing where parts have no picture of their own, or open long before their first one, with
    // the moment of each in the take (counted as its controls counted it) and its length; none when every part
    // has its pictures.
    static std::optional<QString> missingPicturesSentence(const QList<RecordingPart>& parts);

    static QString noVideoSentence();
    static QString noPlayableFramesSentence();
    static QString noPartsSentence();
    static QString withoutCameraPrefix();
    static QString joinFailedPrefix();
    static QString soundLostPrefix();
    static QString soundApartSentence();
    static QString soundKeptSentence(const QString& path);
    static QString timingUnreadableSentence();
    static QString noOverlapSentence();
};

} // namespace vesk
