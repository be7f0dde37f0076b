#pragma once

#include "recording/edit/VideoTrimRange.h"
#include "videoeditor/model/VideoTrimDrag.h"

#include <QList>
#include <QRectF>
#include <QWidget>

#include <optional>

class QLabel;
class QToolButton;

namespace vesk {

class TimelineGestureArea;
class VideoEditorModel;

// The timeline of the recording editor: the filmstrip frames with the trim selection over them, two trim
// handles, the playhead (click or drag anywhere on the strip to move it), one button per kept clip and the
// timeline's end times. Every input ends in a model operation; the only state kept here is the handle drag
// under way. Disabled, it keeps drawing and takes no input.
class VideoFilmstripView : public QWidget {
    Q_OBJECT
public:
    static constexpr int inset = 12;
    static constexpr int stripHeight = 113;

    VideoFilmstripView(VideoEditorModel& model, const VideoTrimRange& range, QWidget* parent = nullptr);

    // The model's current range, handed in on every change; all geometry and time arithmetic use it.
    void setRange(const VideoTrimRange& range);
    const VideoTrimRange& range() const { return range_; }
    // Shows the model's current frames, playhead and clips.
    void refresh();

    // The width standing for the timeline: the strip less its insets, never below 1.
    double trackWidth() const;
    double xOf(double time) const;
    // The time under a strip x, limited to the timeline; the selection's start for an unusable x.
    double timeAt(double x) const;

    QRectF leadingShade() const;
    QRectF trailingShade() const;
    QRectF selectionFrame() const;
    QRectF playhead() const;

    TimelineGestureArea* seekSurface() const { return seekSurface_; }
    TimelineGestureArea* startHandle() const { return startHandle_; }
    TimelineGestureArea* endHandle() const { return endHandle_; }
    QList<QToolButton*> clipButtons() const { return clipButtons_; }
    const std::optional<VideoTrimDrag>& trimDrag() const { return trimDrag_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    TimelineGestureArea* makeHandle(bool start);
    void paintFrames(QPainter& painter, const QRectF& row) const;
    void paintHandle(QPainter& painter, double x) const;
    void place();
    void rebuildClips();
    void styleClips();
    // The first change of a drag picks the bound nearer to where it began; each change moves that bound
    // to its time at the start plus the whole translation.
    void changeTrim(QPointF origin, QPointF translation);
    void endTrim();
    // One frame, or the whole timeline when that is shorter.
    double frameStep() const;

    VideoEditorModel& model_;
    VideoTrimRange range_;
    std::optional<VideoTrimDrag> trimDrag_;
    TimelineGestureArea* seekSurface_;
    TimelineGestureArea* startHandle_;
    TimelineGestureArea* endHandle_;
    QWidget* clipRow_;
    QList<QToolButton*> clipButtons_;
    QLabel* startLabel_;
    QLabel* endLabel_;
};

} // namespace vesk
