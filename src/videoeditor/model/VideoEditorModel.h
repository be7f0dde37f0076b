#pragma once

#include "library/CancellableTask.h"
#include "platform/FileIdentity.h"
#include "recording/capture/RecordingPointerOptions.h"
#include "recording/capture/RecordingPointerPlan.h"
#include "recording/capture/RecordingPointerSample.h"
#include "recording/capture/RecordingPointerSection.h"
#include "recording/capture/RecordingPointerTrack.h"
#include "recording/edit/RecordingCanvasOptions.h"
#include "recording/edit/RecordingEditProject.h"
#include "recording/edit/RecordingEdits.h"
#include "recording/edit/RecordingExport.h"
#include "recording/edit/RecordingGIFOptions.h"
#include "recording/edit/RecordingZoomPlan.h"
#include "recording/edit/RecordingZoomTrack.h"
#include "recording/edit/VideoTrimRange.h"
#include "videoeditor/model/PreviewPlayer.h"
#include "videoeditor/model/VideoThumbnail.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSizeF>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vesk {

// One finished recording open in the recording editor. Built on the main thread, where it reads the edit
// project and the cursor file beside the video; prepare() then loads the video itself. Never writes the video.
class VideoEditorModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(std::optional<vesk::VideoTrimRange> range READ range NOTIFY rangeChanged)
    Q_PROPERTY(std::optional<vesk::RecordingEdits> edits READ edits NOTIFY editsChanged)
    Q_PROPERTY(std::optional<QUuid> selectedSegment READ selectedSegment NOTIFY selectedSegmentChanged)
    Q_PROPERTY(bool canUndo READ canUndo NOTIFY canUndoChanged)
    Q_PROPERTY(bool canRedo READ canRedo NOTIFY canRedoChanged)
    Q_PROPERTY(bool projectReadFailed READ projectReadFailed NOTIFY projectReadFailedChanged)
    Q_PROPERTY(bool hasUnsavedEdits READ hasUnsavedEdits NOTIFY hasUnsavedEditsChanged)
    Q_PROPERTY(bool sourceHasChanged READ sourceHasChanged NOTIFY sourceHasChangedChanged)
    Q_PROPERTY(vesk::RecordingZoomTrack zooms READ zooms NOTIFY zoomsChanged)
    Q_PROPERTY(std::optional<QUuid> selectedZoomID READ selectedZoomID NOTIFY selectedZoomIDChanged)
    Q_PROPERTY(std::optional<QUuid> selectedFocusID READ selectedFocusID NOTIFY selectedFocusIDChanged)
    Q_PROPERTY(QString zoomStartText READ zoomStartText NOTIFY zoomStartTextChanged)
    Q_PROPERTY(QString zoomEndText READ zoomEndText NOTIFY zoomEndTextChanged)
    Q_PROPERTY(vesk::RecordingPointerOptions pointerOptions READ pointerOptions NOTIFY pointerOptionsChanged)
    Q_PROPERTY(std::vector<vesk::VideoThumbnail> thumbnails READ thumbnails NOTIFY thumbnailsChanged)
    Q_PROPERTY(double position READ position NOTIFY positionChanged)
    Q_PROPERTY(bool playing READ playing NOTIFY playingChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(vesk::RecordingCanvasOptions canvas READ canvas NOTIFY canvasChanged)
    Q_PROPERTY(bool preparingCanvas READ preparingCanvas NOTIFY preparingCanvasChanged)
    Q_PROPERTY(bool canvasPreviewFailed READ canvasPreviewFailed NOTIFY canvasPreviewFailedChanged)
    Q_PROPERTY(std::optional<QString> canvasMessage READ canvasMessage NOTIFY canvasMessageChanged)
    Q_PROPERTY(bool exporting READ exporting NOTIFY exportingChanged)
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(QString startText READ startText NOTIFY startTextChanged)
    Q_PROPERTY(QString endText READ endText NOTIFY endTextChanged)
    Q_PROPERTY(vesk::RecordingGIFOptions gifOptions READ gifOptions NOTIFY gifOptionsChanged)
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY hasErrorChanged)

public:
    // One undo step: everything an edit can change but the canvas.
    struct EditState {
        RecordingEdits edits;
        VideoTrimRange range;
        double position = 0;
        std::optional<QUuid> selection;
        RecordingPointerOptions pointer;
        RecordingZoomTrack zooms;
        std::optional<QUuid> zoomID;
        std::optional<QUuid> focusID;
    };

    static constexpr int thumbnailCount = 12;
    // Undo steps kept; the oldest goes first.
    static constexpr int historyLimit = 100;

    // Restores the saved project and cursor data beside `path`; problems end up in the state, never thrown.
    // `player` shows the preview from now on.
    VideoEditorModel(QString path, std::unique_ptr<PreviewPlayer> player);
    ~VideoEditorModel() override;

    // Loads the video and reconciles the saved edits with it. Does nothing while loading, once loaded or once
    // closed; after a failed load it starts over.
    QCoro::Task<> prepare();

    // Every visible sample moved to the weighted mean of its visible neighbours less than 0.05 s away (at most
    // 16 on each side, a walk stops at the first that does not qualify); one list per section.
    static QList<QList<RecordingPointerSample>> smoothed(const QList<RecordingPointerSection>& sections);

    // Edit history (VideoEditorModelHistory.cpp). Undo and redo are refused while exporting or while the
    // preview is being rebuilt.
    void undoEdit();
    void redoEdit();
    // One clip over the whole recording, as one undo step; an unusable project is first kept as a
    // ".recovered-<UUID>" copy beside it. Refused while exporting and once the recording or its cursor file
    // changed on disk.
    void restoreOriginalTimeline();

    // Trim and clip editing (VideoEditorModelTrim.cpp). Outside a trim gesture every moved bound is one undo
    // step and is saved at once; a gesture is one step, saved when it ends.
    void beginTrimGesture();
    void changeStart(double value);
    void changeEnd(double value);
    void endTrimGesture();
    // Applies the typed bounds; false (with the typed-bounds sentence) when they are refused.
    bool commitFields();
    void reset();
    bool canSplit() const;
    bool canCut() const;
    void split();
    void cutSelection();
    void removeSelectedSegment();
    void selectSegment(const QUuid& id);
    // The typed bounds, as the time fields hold them until committed.
    void setStartText(const QString& text);
    void setEndText(const QString& text);

    // Preview and playback (VideoEditorModelPreview.cpp).
    void retryPreview();
    void changeCanvas(const RecordingCanvasOptions& options);
    // Pauses and moves the playhead inside the selection, never on or after its last frame's end.
    void seek(double time);
    void togglePlayback();
    // Resumes once the preview build under way, if any, has ended.
    QCoro::Task<> waitForPreview();
    PreviewPlayer* player() const { return player_.get(); }

    // The cursor drawing over the current clips; none without a cursor track or when its data is unusable.
    // Throws the plan's sentence.
    std::optional<RecordingPointerPlan> pointerPlan() const;
    // The zooms over the current clips; none without clips to zoom. Throws the plan's sentence.
    std::optional<RecordingZoomPlan> zoomPlan() const;
    // The zoom whose id is selected; none when nothing (or nothing present) is selected.
    std::optional<RecordingZoomClip> selectedZoom() const;

    // Zoom and focus editing (VideoEditorModelZoom.cpp). Every change of the track passes applyZooms: it is
    // validated, remembered as one undo step and saved, except within a zoom gesture, which is one step saved
    // when it ends. Times of zooms and focus points are seconds of the recording itself.
    // The selected zoom's selected focus point, else its first one.
    std::optional<RecordingZoomFocus> selectedFocus() const;
    bool canAddFocusPoint() const;
    // The zoom time fields hold text that differs from the selected zoom's times.
    bool hasPendingZoomTiming() const;
    bool applyZooms(const RecordingZoomTrack& track);
    void setZoomsEnabled(bool enabled);
    void removeAllZooms();
    void beginZoomGesture();
    void endZoomGesture();
    // Suggests zooms from the recorded clicks, keeping the user's own.
    void generateZooms();
    // A zoom around the playhead, in the gap between the zooms there.
    void addZoom();
    void selectZoom(const QUuid& id, bool seekToStart);
    void selectZoomFocus(const QUuid& id);
    void addZoomFocus();
    void removeZoomFocus();
    void removeZoom();
    void changeZoomFocus(double x, double y);
    void changeZoomScale(double scale);
    void changeZoomRamp(double ramp);
    // Changes a copy of the selected zoom, which becomes the user's own, and applies it.
    void updateSelectedZoom(const std::function<void(RecordingZoomClip&)>& change);
    // Applies the typed zoom times; false (with its sentence) when they are refused.
    bool commitZoomTiming();
    void syncZoomFields();
    // The typed zoom times, as the fields hold them until committed.
    void setZoomStartText(const QString& text);
    void setZoomEndText(const QString& text);

    // Recorded cursor settings (VideoEditorModelPointer.cpp); a size drag is one gesture.
    bool hasEditableCursor() const { return pointerTrack_.has_value(); }
    void changePointer(const RecordingPointerOptions& options);
    void beginPointerGesture();
    void endPointerGesture();

    // Export (VideoEditorModelExport.cpp). Commits what was typed, checks the GIF limits, asks where to save
    // and exports the selected range of the edited recording in the background.
    void chooseExport(const RecordingExport::Format& format);
    // Whether the selection can be exported now: no preview being built or failed, and a usable project. When
    // only the cursor data is unusable the recording still exports, without the recorded cursor.
    bool exportable() const;
    // The GIF size and frame rate as the user picked them; exports nothing.
    void setGifOptions(const RecordingGIFOptions& options);
    void cancelExport();
    // Progress of the export `id`, from any source: clamped to 0...1 and never lowered; other ids and values
    // that are not numbers are ignored.
    void updateExportProgress(double value, const QUuid& id);
    const std::optional<QUuid>& exportID() const { return exportID_; }

    // Saving and closing (VideoEditorModelClose.cpp). saveForClose applies what was typed, ends gestures and
    // saves: true when nothing is left unsaved. close ends gestures and makes the model inert.
    bool saveForClose();
    // The same at a quit nobody can answer: typed times that are refused are left out, everything else is
    // saved; edits that still cannot be saved in their place are kept as a recovered copy (see
    // RecordingProjectStore::keepCopy). Returns the copy's path, none when everything was saved; throws when
    // no copy could be written.
    std::optional<QString> keepForQuit();
    void close();
    bool closed() const { return closed_; }

    static QString projectUnreadableSentence();
    static QString timelineMismatchSentence();
    static QString thumbnailsUnavailableSentence();
    static QString noVideoTrackSentence();
    static QString changedElsewhereSentence();
    static QString sourceChangedSentence();
    static QString typedBoundsSentence();
    static QString trimHintSentence();

    const QString& path() const { return url_; }
    const std::optional<VideoTrimRange>& range() const { return range_; }
    const std::optional<RecordingEdits>& edits() const { return edits_; }
    const std::optional<QUuid>& selectedSegment() const { return selectedSegment_; }
    bool canUndo() const { return canUndo_; }
    bool canRedo() const { return canRedo_; }
    bool projectReadFailed() const { return projectReadFailed_; }
    bool hasUnsavedEdits() const { return hasUnsavedEdits_; }
    bool sourceHasChanged() const { return sourceHasChanged_; }
    const RecordingZoomTrack& zooms() const { return zooms_; }
    const std::optional<QUuid>& selectedZoomID() const { return selectedZoomID_; }
    const std::optional<QUuid>& selectedFocusID() const { return selectedFocusID_; }
    const QString& zoomStartText() const { return zoomStartText_; }
    const QString& zoomEndText() const { return zoomEndText_; }
    const RecordingPointerOptions& pointerOptions() const { return pointerOptions_; }
    const std::vector<VideoThumbnail>& thumbnails() const { return thumbnails_; }
    double position() const { return position_; }
    bool playing() const { return playing_; }
    bool loading() const { return loading_; }
    const RecordingCanvasOptions& canvas() const { return canvas_; }
    bool preparingCanvas() const { return preparingCanvas_; }
    bool canvasPreviewFailed() const { return canvasPreviewFailed_; }
    const std::optional<QString>& canvasMessage() const { return canvasMessage_; }
    bool exporting() const { return exporting_; }
    double progress() const { return progress_; }
    const QString& startText() const { return startText_; }
    const QString& endText() const { return endText_; }
    const RecordingGIFOptions& gifOptions() const { return gifOptions_; }
    const QString& message() const { return message_; }
    bool hasError() const { return hasError_; }

    // Read-only views of the private state that later edits and the tools use.
    bool pointerReadFailed() const { return pointerReadFailed_; }
    const std::optional<RecordingPointerTrack>& pointerTrack() const { return pointerTrack_; }
    const std::optional<QList<QList<RecordingPointerSample>>>& smoothedPointer() const { return smoothedPointer_; }
    const std::optional<RecordingEditProject>& savedProject() const { return savedProject_; }
    const std::optional<QByteArray>& savedData() const { return savedData_; }
    QSizeF dimensions() const { return dimensions_; }

Q_SIGNALS:
    void rangeChanged();
    void editsChanged();
    void selectedSegmentChanged();
    void canUndoChanged();
    void canRedoChanged();
    void projectReadFailedChanged();
    void hasUnsavedEditsChanged();
    void sourceHasChangedChanged();
    void zoomsChanged();
    void selectedZoomIDChanged();
    void selectedFocusIDChanged();
    void zoomStartTextChanged();
    void zoomEndTextChanged();
    void pointerOptionsChanged();
    void thumbnailsChanged();
    void positionChanged();
    void playingChanged();
    void loadingChanged();
    void canvasChanged();
    void preparingCanvasChanged();
    void canvasPreviewFailedChanged();
    void canvasMessageChanged();
    void exportingChanged();
    void progressChanged();
    void startTextChanged();
    void endTextChanged();
    void gifOptionsChanged();
    void messageChanged();
    void hasErrorChanged();

private:
    // Stores a published field and announces it, only when the value changes.
    template<typename T>
    void publish(T& field, T value, void (VideoEditorModel::*changed)())
    {
        if (field == value) return;
        field = std::move(value);
        Q_EMIT(this->*changed)();
    }

    void restoreProject();
    void restorePointer();
    void pointerFailed(const QString& sentence);

    std::optional<EditState> state() const;
    void remember(std::optional<EditState> state);
    void stepHistory(QList<EditState>& from, QList<EditState>& to);
    void restore(const EditState& state);
    void publishHistory();
    void persistProject();
    // The project as edited now, without the recording's identity.
    RecordingEditProject currentProject() const;
    void validateSource();
    void replaceEdits(const RecordingEdits& edits, double position);
    void applyRange(const VideoTrimRange& range);
    // The selection the time fields hold, within the recording; none, with the typed-bounds sentence, when
    // they hold no such selection.
    std::optional<VideoTrimRange> typedRange();
    double snappedDrag(double value, const VideoTrimRange& range) const;

    void syncFields();
    void updatePlaybackBounds();
    void observePlayback();
    void observeEnd();
    void rebuildPreview();
    QCoro::Task<> buildPreview(std::shared_ptr<CancellableTask> task, QUuid id, std::optional<RecordingPointerPlan> pointer,
                               std::optional<RecordingZoomPlan> zooms);
    void previewFailed(const QUuid& id);
    // Runs `action` again once the preview build under way has ended, unless the model closed or the build
    // failed meanwhile.
    QCoro::Task<> afterPreview(std::function<void()> action);
    void beginExport(const QString& target, const VideoTrimRange& range, const RecordingExport::Format& format);
    QCoro::Task<> runExport(std::shared_ptr<CancellableTask> job, QUuid id, std::function<void()> work, QString target,
                            bool withoutCursor);
    // Raises CancellationError once the model is going away, so loading stops at its next check.
    void checkLoadCancelled() const;

    // Field order follows the model's table; unused ones are filled by the editing operations.
    QString url_;
    std::unique_ptr<PreviewPlayer> player_;
    std::optional<VideoTrimRange> range_;
    std::optional<RecordingEdits> edits_;
    std::optional<QUuid> selectedSegment_;
    bool canUndo_ = false;
    bool canRedo_ = false;
    bool projectReadFailed_ = false;
    bool hasUnsavedEdits_ = false;
    bool sourceHasChanged_ = false;
    QList<EditState> undoEdits_;
    QList<EditState> redoEdits_;
    std::optional<EditState> trimOrigin_;
    std::optional<EditState> pointerOrigin_;
    std::optional<EditState> zoomOrigin_;
    RecordingZoomTrack zooms_;
    std::optional<QUuid> selectedZoomID_;
    std::optional<QUuid> selectedFocusID_;
    QString zoomStartText_ = QStringLiteral("00:00.000");
    QString zoomEndText_ = QStringLiteral("00:00.000");
    RecordingPointerOptions pointerOptions_;
    std::optional<RecordingPointerTrack> pointerTrack_;
    std::optional<FileIdentity> pointerIdentity_;
    bool pointerReadFailed_ = false;
    // The saved project itself is unusable (unreadable, or its timeline does not fit the recording), beyond
    // any trouble with the cursor data.
    bool savedProjectFailed_ = false;
    std::optional<QList<QList<RecordingPointerSample>>> smoothedPointer_;
    std::optional<RecordingEditProject> savedProject_;
    std::optional<QByteArray> savedData_;
    std::optional<qint64> sourceBytes_;
    std::optional<double> sourceModified_;
    std::optional<RecordingEdits> thumbnailEdits_;
    std::vector<VideoThumbnail> thumbnails_;
    double position_ = 0;
    bool playing_ = false;
    bool loading_ = false;
    QSizeF dimensions_{0, 0};
    RecordingCanvasOptions canvas_;
    bool preparingCanvas_ = false;
    bool canvasPreviewFailed_ = false;
    std::optional<QString> canvasMessage_;
    bool exporting_ = false;
    double progress_ = 0;
    QString startText_ = QStringLiteral("00:00.000");
    QString endText_ = QStringLiteral("00:00.000");
    RecordingGIFOptions gifOptions_;
    QString message_ = QStringLiteral("Drag the handles to choose the part to keep.");
    bool hasError_ = false;
    std::optional<int> periodicObserver_;
    std::optional<int> endObserver_;
    QUuid playbackID_ = QUuid::createUuid();
    QUuid canvasID_ = QUuid::createUuid();
    std::shared_ptr<CancellableTask> canvasTask_;
    std::shared_ptr<CancellableTask> exportTask_;
    std::optional<QUuid> exportID_;
    bool closed_ = false;
    // Set when the model goes away: work started by prepare() on other threads stops at its next check.
    std::shared_ptr<std::atomic<bool>> cancelled_ = std::make_shared<std::atomic<bool>>(false);
};

} // namespace vesk
