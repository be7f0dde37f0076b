#pragma once

#include "recording/edit/RecordingEdits.h"

#include <QWidget>

#include <functional>
#include <optional>

class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace vesk {

class PlainLabel;
class PullDownButton;
class RecordingZoomLane;
class RefreshCoalescer;
class VideoEditorModel;
class VideoFilmstripView;

// The control panel under the recording editor's player: play and pause of the selection, the playhead
// time, undo and redo, the clip operations, the timeline and the zoom lane, the typed start and end times,
// and a status line for preview, saving and export. Each control shows the model's state and calls one
// model operation; the only state kept here is whether a time field has the keyboard focus.
class VideoTrimControls : public QWidget {
    Q_OBJECT
public:
    VideoTrimControls(VideoEditorModel& model, std::function<void()> openZoom, QWidget* parent = nullptr);
    ~VideoTrimControls() override;

    // Shows the model's state now instead of on the next turn of the event loop.
    void refreshNow();

    bool editingTime() const { return editingTime_; }

    QToolButton* playButton() const { return play_; }
    QLabel* playheadLabel() const { return playhead_; }
    QLabel* selectedLengthLabel() const { return selectedLength_; }
    PullDownButton* resetMenu() const { return resetMenu_; }
    QWidget* editRow() const { return editRow_; }
    QPushButton* undoButton() const { return undo_; }
    QPushButton* redoButton() const { return redo_; }
    QPushButton* splitButton() const { return split_; }
    QPushButton* cutButton() const { return cut_; }
    QPushButton* removeButton() const { return remove_; }
    PullDownButton* clipPicker() const { return clipPicker_; }
    QFrame* timelinePlaceholder() const { return placeholder_; }
    QLabel* placeholderLabel() const { return placeholderLabel_; }
    QProgressBar* spinner() const { return spinner_; }
    VideoFilmstripView* filmstrip() const { return filmstrip_; }
    RecordingZoomLane* zoomLane() const { return zoomLane_; }
    QWidget* rangeRow() const { return rangeRow_; }
    QLineEdit* startField() const { return startField_; }
    QLineEdit* endField() const { return endField_; }
    QLabel* gifSummary() const { return gifSummary_; }
    QProgressBar* exportProgress() const { return progress_; }
    QLabel* percentLabel() const { return percent_; }
    PlainLabel* statusLabel() const { return status_; }
    QPushButton* cancelExportButton() const { return cancelExport_; }
    QLabel* reopenLabel() const { return reopen_; }
    QPushButton* restoreButton() const { return restore_; }
    QPushButton* retryButton() const { return retry_; }
    QLabel* saveStateLabel() const { return saveState_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QWidget* buildPlaybackRow();
    QWidget* buildEditRow();
    QWidget* buildTimeline();
    QWidget* buildRangeRow();
    QWidget* buildStatusRow();
    QLineEdit* timeField(const QString& label);
    QPushButton* editButton(const QString& text, const QString& symbol, const QString& help);
    void refresh();
    void refreshTimeline();
    void refreshClipPicker();
    void refreshStatus();
    void focusMoved();

    VideoEditorModel& model_;
    std::function<void()> openZoom_;
    bool editingTime_ = false;
    std::optional<RecordingEdits> pickerEdits_;
    RefreshCoalescer* coalescer_;
    QMetaObject::Connection focusWatch_;

    QToolButton* play_ = nullptr;
    QLabel* playhead_ = nullptr;
    QLabel* selectedLength_ = nullptr;
    PullDownButton* resetMenu_ = nullptr;
    QAction* restoreAction_ = nullptr;
    QWidget* editRow_ = nullptr;
    QPushButton* undo_ = nullptr;
    QPushButton* redo_ = nullptr;
    QPushButton* split_ = nullptr;
    QPushButton* cut_ = nullptr;
    QPushButton* remove_ = nullptr;
    PullDownButton* clipPicker_ = nullptr;
    QWidget* timeline_ = nullptr;
    QFrame* placeholder_ = nullptr;
    QLabel* placeholderLabel_ = nullptr;
    QProgressBar* spinner_ = nullptr;
    VideoFilmstripView* filmstrip_ = nullptr;
    RecordingZoomLane* zoomLane_ = nullptr;
    QWidget* rangeRow_ = nullptr;
    QLineEdit* startField_ = nullptr;
    QLineEdit* endField_ = nullptr;
    QLabel* gifSummary_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* percent_ = nullptr;
    PlainLabel* status_ = nullptr;
    QPushButton* cancelExport_ = nullptr;
    QLabel* reopen_ = nullptr;
    QPushButton* restore_ = nullptr;
    QPushButton* retry_ = nullptr;
    QLabel* saveState_ = nullptr;
};

} // namespace vesk
