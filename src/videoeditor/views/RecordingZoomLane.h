#pragma once

#include <QList>
#include <QRectF>
#include <QWidget>

#include <functional>

class QToolButton;

namespace vesk {

class VideoEditorModel;

// The "Zooms" lane under the filmstrip: every zoom as a chip at its place on the edited timeline, the
// selected one marked. A chip selects its zoom (the playhead goes to where it has eased in) and opens the
// zoom panel; the "Zooms" button only opens the panel. Drawn faded while zooms are switched off. The lane
// ends at the widget's right contents margin, so a parent can line it up with a timeline above it.
class RecordingZoomLane : public QWidget {
    Q_OBJECT
public:
    static constexpr int laneHeight = 25;
    static constexpr double chipHeight = 21;
    static constexpr double minimumChipWidth = 3;
    // Chips this wide or narrower show no zoom factor.
    static constexpr double textlessWidth = 32;

    RecordingZoomLane(VideoEditorModel& model, std::function<void()> open, QWidget* parent = nullptr);

    // Shows the model's zooms as they are now.
    void refresh();

    // A chip's rectangle in a lane `laneWidth` wide over a timeline of `duration` seconds.
    static QRectF chipRect(double laneWidth, double duration, double start, double end);
    // Where the lane starts: after the "Zooms" button and the gap.
    int laneLeft() const;
    // A zoom factor as the chips show it, "2.0×" in the user's locale.
    static QString factorText(double scale);

    QToolButton* zoomsButton() const { return button_; }
    QWidget* lane() const { return lane_; }
    QList<QToolButton*> chips() const { return chips_; }
    // 1, or 0.45 while zooms are switched off.
    double laneOpacity() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void place();

    VideoEditorModel& model_;
    std::function<void()> open_;
    QToolButton* button_;
    QWidget* lane_;
    QList<QToolButton*> chips_;
};

} // namespace vesk
