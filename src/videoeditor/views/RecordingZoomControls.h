#pragma once

#include "recording/edit/VideoTrimRange.h"

#include <QImage>
#include <QScrollArea>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <atomic>
#include <memory>
#include <optional>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vesk {

class PullDownButton;
class RecordingZoomFocusPad;
class SliderRow;
class Switch;
class VideoEditorModel;

// The "Zoom & focus" panel of the recording editor: zooms on or off, suggested or added zooms, and for the
// selected zoom its times in the original recording, magnification, ease time and focus points, placed on
// a still frame of the recording. Every control calls one model operation; a slider or pad drag is one
// gesture of the model, so one undo step.
class RecordingZoomControls : public QScrollArea {
    Q_OBJECT
public:
    explicit RecordingZoomControls(VideoEditorModel& model, QWidget* parent = nullptr);
    ~RecordingZoomControls() override;

    // Where the still frame of a focus point at `focusTime` is taken: at that time, but no later than one
    // frame (of the trim range, else 0.033 s) before the end of the source, or than the focus time itself
    // without edits.
    static double stillTime(double focusTime, std::optional<double> sourceDuration,
                            const std::optional<VideoTrimRange>& range);

    // The still frame under the pad, and whether its last load failed.
    const QImage& preview() const { return preview_; }
    bool previewFailed() const { return previewFailed_; }

    // As tall as the content up to the 650-point limit; only a taller content scrolls.
    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* timeField(const QString& title, QWidget* parent);
    SliderRow* effectSlider(const QString& title, double minimum, double maximum, const QString& unit, QWidget* parent);
    // Both sliders and the pad open the model's zoom gesture when a drag starts and close it when it ends.
    void dragEditing(bool active);
    void fillZoomMenu();
    void fillFocusMenu();
    void refresh();
    // Starts loading the still frame again when the selected focus point is another one.
    void followFocus();
    void loadPreview();
    QCoro::Task<> loadStill(QString path, double time, std::shared_ptr<std::atomic<bool>> cancelled);
    void cancelPreview();

    VideoEditorModel& model_;
    QWidget* content_;
    Switch* enabled_;
    QPushButton* autoZoom_;
    QPushButton* addZoom_;
    QLabel* cursorNote_;
    QWidget* chooserBlock_;
    PullDownButton* zoomChooser_;
    QWidget* editor_;
    QLabel* emptyLine_;
    QLabel* timing_;
    QLineEdit* startField_;
    QLineEdit* endField_;
    SliderRow* scale_;
    SliderRow* ramp_;
    PullDownButton* focusChooser_;
    RecordingZoomFocusPad* pad_;
    QLabel* padStatus_;
    QPushButton* addFocus_;
    QPushButton* removeFocus_;
    PullDownButton* moreActions_;

    bool shown_ = false;
    QImage preview_;
    bool previewFailed_ = false;
    // The focus point whose frame is loading or shown; unset while the panel is hidden.
    std::optional<std::optional<QUuid>> previewKey_;
    std::shared_ptr<std::atomic<bool>> previewCancelled_;
};

} // namespace vesk
