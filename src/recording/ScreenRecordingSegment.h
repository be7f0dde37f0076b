#pragma once

#include "library/CameraOverlayOptions.h"
#include "library/CancellableTask.h"
#include "platform/media/Asset.h"
#include "platform/screen/RecordingStream.h"
#include "recording/RecordingSegmentSource.h"
#include "recording/RecordingSignal.h"
#include "recording/capture/CameraRecording.h"
#include "recording/capture/RecordingPointerTarget.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>

namespace vesk {

class PointerInput;
class RecordingPointerCapture;
class ScreenRecordingClock;

// Records one part of a recording: the screen stream writing "part-<UUID>.mp4" in the recording's folder, with
// the camera's picture drawn in as it is encoded, and the part's cursor samples. Finishing checks the file and writes the cursor file beside it;
// cancelling stops everything and deletes the part's files. start() once, then finish() and cancel() any number
// of times, in any order: each runs once and later callers share its outcome. Main thread only; held by shared
// pointer, and a running step keeps its segment alive.
class ScreenRecordingSegment : public RecordingSegmentSource,
                               public std::enable_shared_from_this<ScreenRecordingSegment> {
public:
    // What the segment records with; the platform's unless a test gives its own.
    struct Services {
        RecordingStream::Maker stream;
        CameraRecording::Maker camera;
        // Null for the platform's pointer.
        PointerInput* pointerInput = nullptr;
        std::chrono::milliseconds signalTimeout = RecordingSignal::defaultTimeout;
    };
    static Services platformServices();

    // `configuration`: what is recorded and how (its size is the cursor track's output size); `directory`: the
    // recording's work folder; `cameraDevice`: the camera to record, none for no camera; `pointerTarget`: what
    // the cursor is tracked against, none for no cursor file.
    static std::shared_ptr<ScreenRecordingSegment> make(ScreenStream::Configuration configuration, const QString& directory,
                                                        std::optional<QString> cameraDevice, CameraOverlayOptions cameraOptions,
                                                        std::optional<RecordingPointerTarget> pointerTarget, bool pointerClicks,
                                                        Services services = platformServices());

    ScreenRecordingSegment(ScreenStream::Configuration configuration, const QString& directory,
                           std::optional<QString> cameraDevice, CameraOverlayOptions cameraOptions,
                           std::optional<RecordingPointerTarget> pointerTarget, bool pointerClicks, Services services);
    ~ScreenRecordingSegment() override;

    void beginAt(std::chrono::nanoseconds hostTime) override;
    QCoro::Task<> start() override;
    bool hear(std::shared_ptr<media::RecordingSoundSources> sources, std::shared_ptr<media::TakeSound> takeSound) override;
    void endAt(std::chrono::nanoseconds hostTime) override;
    void endsTake() override { endsTake_ = true; }
    QCoro::Task<RecordingPart> finish() override;
    QCoro::Task<> cancel() override;

    // The part's video file.
    const QString& url() const { return url_; }
    // Before start(): the take of its recording the part belongs to, counted from 1, for its note.
    void setTake(int take) { take_ = take; }

    static QString cursorLimitSentence();
    static QString cursorLostPrefix();

private:
    // Starts the part's screen stream; returns once its output has its first picture.
    QCoro::Task<> startScreen();

    struct FinishRun {
        std::shared_ptr<CancellableTask> task = std::make_shared<CancellableTask>();
        std::optional<RecordingPart> part;
        std::exception_ptr error;
    };

    QCoro::Task<> runFinish(std::shared_ptr<ScreenRecordingSegment> self, std::shared_ptr<FinishRun> run);
    QCoro::Task<RecordingPart> finishing(std::shared_ptr<CancellableTask> task);
    // From what the part's file holds.
    QCoro::Task<std::optional<QString>> writeCursorFile(media::Asset asset, std::shared_ptr<CancellableTask> task);
    QCoro::Task<> runCancel(std::shared_ptr<ScreenRecordingSegment> self, std::shared_ptr<CancellableTask> run);

    // Writes where the part stands; again once its sound has come, with the time it began.
    void writePartNote();
    RecordingStream::Events streamEvents();
    // Runs the body on the main thread, if the segment still exists and the report is about its current stream.
    void onStreamEvent(const std::shared_ptr<void>& identity, std::function<void(ScreenRecordingSegment&)> body);
    void streamFailed(const QString& sentence);
    void streamStopped(const QString& sentence);
    void cameraFailed(const QUuid& id, std::exception_ptr error);
    void reportFailure() const;
    void clearPlatformFields();
    // The pixel size of the part's pictures.
    QSize pictureSize() const;

    ScreenStream::Configuration configuration_;
    QString url_;
    std::optional<QString> cameraDevice_;
    CameraOverlayOptions cameraOptions_;
    std::optional<RecordingPointerTarget> pointerTarget_;
    bool pointerClicks_ = false;
    Services services_;

    // Shared with the steps that await it.
    std::shared_ptr<RecordingStream> stream_;
    // Names the current stream in its reports.
    std::shared_ptr<void> streamIdentity_;
    std::shared_ptr<CameraRecording> camera_;
    std::shared_ptr<ScreenRecordingClock> screenClock_;
    std::unique_ptr<RecordingPointerCapture> pointer_;
    std::exception_ptr cameraError_;
    // What the stream left out and why it stopped on its own, in the order it said so.
    QStringList streamWarnings_;
    // Where the part begins and ends, once told.
    std::optional<std::chrono::nanoseconds> beginAt_;
    std::optional<std::chrono::nanoseconds> endAt_;
    bool finishing_ = false;
    bool cancelled_ = false;
    // The take's sound ends with this part: it is completed while the part is checked.
    bool endsTake_ = false;
    RecordingSignal started_;
    RecordingSignal ended_;
    // When the part began, and when its sound came after that, as its note says.
    std::optional<qint64> began_;
    qint64 heard_ = 0;
    int take_ = 0;
    std::shared_ptr<FinishRun> finishRun_;
    std::shared_ptr<CancellableTask> cancelRun_;
};

} // namespace vesk
