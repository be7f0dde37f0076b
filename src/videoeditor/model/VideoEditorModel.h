#pragma once

#include "platform/FileIdentity.h"
#include "recording/capture/RecordingPointerOptions.h"
#include "recording/capture/RecordingPointerSample.h"
#include "recording/capture/RecordingPointerSection.h"
#include "recording/capture/RecordingPointerTrack.h"
#include "recording/edit/RecordingCanvasOptions.h"
#include "recording/edit/RecordingEditProject.h"
#include "recording/edit/RecordingEdits.h"
#include "recording/edit/RecordingGIFOptions.h"
#include "recording/edit/RecordingZoomTrack.h"
#include "videoeditor/model/PreviewPlayer.h"
#include "videoeditor/model/VideoThumbnail.h"
#include "videoeditor/model/VideoTrimRange.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSizeF>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <atomic>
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

    // Restores the saved project and cursor data beside `path`; problems end up in the state, never thrown.
    // `player` shows the preview; none until the preview player exists.
    VideoEditorModel(QString path, std::unique_ptr<PreviewPlayer> player);
    ~VideoEditorModel() override;

    // Loads the video and reconciles the saved edits with it. Does nothing while loading, once loaded or once
    // closed; after a failed load it starts over.
    QCoro::Task<> prepare();

    // Every visible sample moved to the weighted mean of its visible neighbours less than 0.05 s away (at most
    // 16 on each side, a walk stops at the first that does not qualify); one list per section.
    static QList<QList<RecordingPointerSample>> smoothed(const QList<RecordingPointerSection>& sections);

    static QString projectUnreadableSentence();
    static QString timelineMismatchSentence();
    static QString thumbnailsUnavailableSentence();
    static QString noVideoTrackSentence();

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
    template<typename T>
    void publish(T& field, T value, void (VideoEditorModel::*changed)());

    void restoreProject();
    void restorePointer();
    void pointerFailed(const QString& sentence);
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
    QUuid playbackID_ = QUuid::createUuid();
    QUuid canvasID_ = QUuid::createUuid();
    bool closed_ = false;
    // Set when the model goes away: work started by prepare() on other threads stops at its next check.
    std::shared_ptr<std::atomic<bool>> cancelled_ = std::make_shared<std::atomic<bool>>(false);
};

} // namespace vesk
