/*
 * Opens a recording for editing in two stages. The constructor reads the saved project and cursor
 * data synchronously and turns failures into flags and sentences; prepare() then probes the video,
 * smooths the cursor, checks the saved edits against the real duration and fills the timeline
 * strip. Slow work runs in the background on copied values, and results are stored only after the
 * coroutine has resumed and found the model still alive. A shared cancellation flag, raised by the
 * destructor, lets that work stop early.
 */
#include "videoeditor/model/VideoEditorModel.h"

#include "library/CancellationError.h"
#include "library/InBackground.h"
#include "library/VeskError.h"
#include "platform/media/Asset.h"
#include "recording/capture/RecordingPointerStore.h"
#include "recording/edit/RecordingProjectStore.h"
#include "videoeditor/model/VideoFilmstrip.h"

#include <QPointer>

#include <cmath>

namespace vesk {

namespace {

// What the loaded video tells the editor.
struct LoadedVideo {
    double duration = 0;
    double frameRate = 0;
    QSizeF dimensions;
};

constexpr double smoothingReach = 0.05;
constexpr int smoothingNeighbours = 16;

} // namespace

VideoEditorModel::VideoEditorModel(QString path, std::unique_ptr<PreviewPlayer> player)
    : url_(std::move(path))
    , player_(std::move(player))
{
    // Opened before anything else is read, so the plain recording is there even when the project
    // or cursor data turns out unusable.
    player_->open(url_);
    try {
        savedData_ = RecordingProjectStore::rawData(url_);
    } catch (const std::exception&) {
        savedData_.reset();
    }
    // On failure both fields stay empty, which leaves the recording's identity unknown without
    // stopping the editor from opening.
    try {
        const FileIdentity identity = RecordingProjectStore::identity(url_);
        sourceBytes_ = identity.bytes;
        sourceModified_ = identity.modified;
    } catch (const std::exception&) {
    }
    // The project comes first: restoring the cursor reads its saved cursor options from
    // savedProject_.
    restoreProject();
    restorePointer();
}

VideoEditorModel::~VideoEditorModel()
{
    // Background work holds its own reference to this flag, so it can still read it after the
    // model is gone.
    cancelled_->store(true);
    if (exportTask_) exportTask_->cancel();
    if (canvasTask_) canvasTask_->cancel();
    if (periodicObserver_) player_->removeTimeObserver(*periodicObserver_);
    if (endObserver_) player_->removeEndObserver(*endObserver_);
}

void VideoEditorModel::restoreProject()
{
    try {
        RecordingEditProject project = RecordingProjectStore::load(url_);
        canvas_ = project.options;
        zooms_ = project.zooms.value_or(RecordingZoomTrack{});
        savedProject_ = std::move(project);
    } catch (const std::exception&) {
        // Two flags are set because projectReadFailed_ is also raised by cursor trouble;
        // savedProjectFailed_ marks the project itself as unusable. savedProject_ stays empty, so
        // prepare() falls back to the default timeline.
        projectReadFailed_ = true;
        savedProjectFailed_ = true;
        canvasMessage_ = projectUnreadableSentence();
    }
}

void VideoEditorModel::restorePointer()
{
    try {
        pointerTrack_ = RecordingPointerStore::load(url_);
        if (pointerTrack_) {
            pointerIdentity_ = RecordingProjectStore::identity(RecordingPointerStore::cursorPath(url_));
            // Options saved with the project win over the defaults recorded in the track.
            pointerOptions_ = savedProject_ && savedProject_->pointer ? *savedProject_->pointer
                                                                      : pointerTrack_->defaultOptions;
        } else if (savedProject_ && savedProject_->pointer) {
            // The project holds cursor settings but there is no cursor track to apply them to. The
            // throw lands in the handler below and is reported like an unreadable track.
            throw VeskError(RecordingPointerTrack::invalidSentence());
        }
    } catch (const std::exception& error) {
        pointerFailed(describe(error));
    }
}

void VideoEditorModel::pointerFailed(const QString& sentence)
{
    // Leaves savedProjectFailed_ alone, so a cursor failure can be told apart from an unusable
    // project.
    pointerReadFailed_ = true;
    publish(projectReadFailed_, true, &VideoEditorModel::projectReadFailedChanged);
    publish(canvasMessage_, std::optional<QString>(sentence), &VideoEditorModel::canvasMessageChanged);
}

void VideoEditorModel::checkLoadCancelled() const
{
    if (cancelled_->load()) throw CancellationError();
}

QCoro::Task<> VideoEditorModel::prepare()
{
    // A set range_ marks a loaded video. A failed load leaves it empty, which is what allows
    // another attempt.
    if (loading_ || range_ || closed_) co_return;
    publish(loading_, true, &VideoEditorModel::loadingChanged);
    // The model can be destroyed while this coroutine is suspended. Each resume must test this
    // pointer before touching a member, and the background lambdas capture local copies instead of
    // the model.
    QPointer<VideoEditorModel> self(this);
    const std::shared_ptr<std::atomic<bool>> cancelled = cancelled_;
    const QString path = url_;

    // The video: its duration, and the first video track's frame rate and upright size.
    auto probe = [path] {
        const media::Asset asset = media::Asset::probe(path);
        const std::optional<media::Asset::Track> track = asset.videoTrack();
        if (!track) throw VeskError(noVideoTrackSentence());
        // The container states the rate as a 32-bit float; widen that, as every reader of the rate does.
        return LoadedVideo{asset.duration().seconds(), double(float(track->nominalFrameRate)), QSizeF(asset.uprightSize())};
    };
    QCoro::Task<LoadedVideo> probing = inBackground(std::move(probe));
    std::optional<LoadedVideo> loaded;
    QString failure;
    bool cancelledLoad = false;
    // The outcome goes into locals first, so that no member is touched before the check that the
    // model still exists.
    try {
        loaded = co_await std::move(probing);
    } catch (const CancellationError&) {
        cancelledLoad = true;
    } catch (const std::exception& error) {
        failure = describe(error);
    }
    if (!self) co_return;
    cancelledLoad = cancelledLoad || cancelled->load();
    std::optional<VideoTrimRange> whole;
    if (loaded && !cancelledLoad) {
        // The range can refuse the probed duration or frame rate; that counts as a failed load
        // too.
        try {
            whole.emplace(loaded->duration, loaded->frameRate);
        } catch (const std::exception& error) {
            failure = describe(error);
        }
    }
    // Only a real failure shows an error. A cancelled or closed load just clears loading_, and in
    // each case range_ stays empty.
    if (!whole || cancelledLoad || closed_) {
        if (!cancelledLoad && !closed_) {
            publish(message_, failure, &VideoEditorModel::messageChanged);
            publish(hasError_, true, &VideoEditorModel::hasErrorChanged);
        }
        publish(loading_, false, &VideoEditorModel::loadingChanged);
        co_return;
    }
    const double duration = loaded->duration;
    dimensions_ = QSizeF(std::abs(loaded->dimensions.width()), std::abs(loaded->dimensions.height()));
    publish(range_, whole, &VideoEditorModel::rangeChanged);
    // One clip over the whole source, used when the project has no edits or its edits do not fit.
    const RecordingEdits defaultEdits(duration, whole->frameRate(),
                                      {RecordingEditSegment{QUuid::createUuid(), 0, duration}});

    if (pointerTrack_) {
        std::optional<QString> pointerError;
        try {
            pointerTrack_->validate(duration);
        } catch (const std::exception& error) {
            pointerError = describe(error);
        }
        // Smoothing runs only on a track that fits the video's duration.
        if (!pointerError) {
            auto smoothing = [sections = pointerTrack_->sections, cancelled] {
                if (cancelled->load()) throw CancellationError();
                return smoothed(sections);
            };
            QCoro::Task<QList<QList<RecordingPointerSample>>> smoothingTask = inBackground(std::move(smoothing));
            std::optional<QList<QList<RecordingPointerSample>>> samples;
            bool smoothingCancelled = false;
            try {
                samples = co_await std::move(smoothingTask);
            } catch (const CancellationError&) {
                smoothingCancelled = true;
            } catch (const std::exception& error) {
                pointerError = describe(error);
            }
            if (!self) co_return;
            if (smoothingCancelled || cancelled->load()) {
                publish(loading_, false, &VideoEditorModel::loadingChanged);
                co_return;
            }
            if (samples) smoothedPointer_ = std::move(samples);
        }
        // Bad cursor data does not end the load: the failure is published and the video and
        // timeline still open.
        if (pointerError) pointerFailed(*pointerError);
        // The model may have been closed while smoothing was under way, so this is tested again
        // before edits are published.
        if (closed_) {
            publish(loading_, false, &VideoEditorModel::loadingChanged);
            co_return;
        }
    }

    if (savedProject_ && savedProject_->edits) {
        try {
            const RecordingEdits& saved = *savedProject_->edits;
            // Checked against the probed duration before anything is published.
            saved.validate(duration);
            publish(edits_, std::optional<RecordingEdits>(saved), &VideoEditorModel::editsChanged);
            // Without a saved selection, the whole edited timeline is selected.
            const VideoTrimRange selected = savedProject_->selection
                                                ? savedProject_->selection->range(saved)
                                                : VideoTrimRange(saved.editedDuration(), saved.frameRate());
            publish(range_, std::optional<VideoTrimRange>(selected), &VideoEditorModel::rangeChanged);
        } catch (const std::exception&) {
            // The selection can fail after the saved edits were already published, so both edits
            // and range are put back to the full recording.
            savedProjectFailed_ = true;
            publish(projectReadFailed_, true, &VideoEditorModel::projectReadFailedChanged);
            publish(edits_, std::optional<RecordingEdits>(defaultEdits), &VideoEditorModel::editsChanged);
            publish(range_, whole, &VideoEditorModel::rangeChanged);
            publish(canvasMessage_, std::optional<QString>(timelineMismatchSentence()),
                    &VideoEditorModel::canvasMessageChanged);
        }
    } else {
        publish(edits_, std::optional<RecordingEdits>(defaultEdits), &VideoEditorModel::editsChanged);
    }

    // From here both edits_ and range_ are set, whichever branch was taken above; the code below
    // dereferences edits_ unchecked.
    syncFields();
    updatePlaybackBounds();
    observePlayback();
    const QList<RecordingEditSegment>& segments = edits_->segments;
    // For a 10 s recording, a single clip from 0 to 10 is untouched, while one from 0 to 8, or two
    // clips that together cover 0 to 10, is not.
    const bool untouched = segments.size() == 1 && segments.front().start == 0
                           && segments.front().end == edits_->sourceDuration();
    // Without anything to draw or cut, the player goes on with the plain recording.
    if (canvas_.enabled || !untouched || pointerTrack_ || (zooms_.enabled && !zooms_.clips.isEmpty())) rebuildPreview();

    // An edited timeline gets its strip from the preview build.
    if (untouched) {
        auto strip = [path, duration, cancelled] {
            // Handed to the frame extraction so that it can be abandoned partway by throwing.
            const std::function<void()> check = [cancelled] {
                if (cancelled->load()) throw CancellationError();
            };
            return VideoFilmstrip::frames(media::Asset::probe(path), duration, thumbnailCount, check);
        };
        QCoro::Task<std::vector<VideoThumbnail>> thumbnailing = inBackground(std::move(strip));
        std::optional<std::vector<VideoThumbnail>> frames;
        bool framesCancelled = false;
        try {
            frames = co_await std::move(thumbnailing);
        } catch (const CancellationError&) {
            framesCancelled = true;
        } catch (const std::exception&) {
            // No strip: the sentence below says so.
        }
        if (!self) co_return;
        // A missing strip is reported without setting hasError_, since the recording can still be
        // edited.
        if (!framesCancelled && !cancelled->load() && !closed_) {
            if (frames) {
                publish(thumbnails_, *frames, &VideoEditorModel::thumbnailsChanged);
                thumbnailEdits_ = edits_;
            } else {
                publish(message_, thumbnailsUnavailableSentence(), &VideoEditorModel::messageChanged);
            }
        }
    } else {
        // Keeps loading_ true until the preview build has ended.
        QCoro::Task<> building = waitForPreview();
        co_await std::move(building);
        if (!self) co_return;
    }
    publish(loading_, false, &VideoEditorModel::loadingChanged);
}

QList<QList<RecordingPointerSample>> VideoEditorModel::smoothed(const QList<RecordingPointerSection>& sections)
{
    QList<QList<RecordingPointerSample>> result;
    result.reserve(sections.size());
    for (const RecordingPointerSection& section : sections) {
        const QList<RecordingPointerSample>& samples = section.samples;
        // Results go to a copy while the means are read from the original samples; otherwise
        // points already moved would leak into their neighbours' means. Hidden samples keep their
        // recorded place.
        QList<RecordingPointerSample> out = samples;
        for (qsizetype i = 0; i < samples.size(); ++i) {
            const RecordingPointerSample& sample = samples[i];
            if (!sample.visible) continue;
            double weights = 1;
            double x = sample.x;
            double y = sample.y;
            for (const int step : {-1, 1}) {
                // Walks outwards, first back and then forward, within this section only, so
                // movement is never blended across sections.
                for (qsizetype j = i + step, walked = 0; j >= 0 && j < samples.size() && walked < smoothingNeighbours;
                     j += step, ++walked) {
                    const RecordingPointerSample& neighbour = samples[j];
                    const double distance = std::abs(neighbour.time - sample.time);
                    // Stops rather than skips, so visible samples beyond a hidden one do not
                    // count. The negated comparison also stops at a distance that is not a number.
                    if (!neighbour.visible || !(distance < smoothingReach)) break;
                    // The weight falls from 1 at the sample itself to 0 at the edge of the reach:
                    // a neighbour 0.01 s away counts 0.64, one 0.025 s away 0.25.
                    const double weight = std::pow(1 - distance / smoothingReach, 2);
                    weights += weight;
                    x += weight * neighbour.x;
                    y += weight * neighbour.y;
                }
            }
            // With x at 100 and one neighbour at 120, 0.025 s away, this gives (100 + 0.25 × 120)
            // / 1.25 = 104. The sample's own weight of 1 keeps the divisor from reaching zero, and
            // a sample without neighbours stays where it is.
            out[i].x = x / weights;
            out[i].y = y / weights;
        }
        result.append(std::move(out));
    }
    return result;
}

QString VideoEditorModel::projectUnreadableSentence()
{
    return QStringLiteral("Couldn’t restore this recording’s project. Restore the original timeline to continue; a "
                          "copy of the saved project will be kept.");
}

QString VideoEditorModel::timelineMismatchSentence()
{
    // Also shown when the saved selection does not fit the saved clips, because both checks share
    // one handler.
    return QStringLiteral("The saved timeline no longer matches this recording. Restore the original timeline to "
                          "continue.");
}

QString VideoEditorModel::thumbnailsUnavailableSentence()
{
    return QStringLiteral("Timeline previews are unavailable. You can still trim and export.");
}

QString VideoEditorModel::noVideoTrackSentence()
{
    // Thrown in the background probe and published by prepare() as the message of a failed load.
    return QStringLiteral("This file has no video track.");
}

} // namespace vesk
