#pragma once

#include <QScrollArea>

#include <functional>
#include <optional>

namespace vesk {

class EditorCanvas;

// Hosts the editor canvas and owns the zoom arithmetic. Zoom is display pixels per image pixel (1 = 100 %);
// the canvas's scale is view points per image pixel, the zoom divided by the device pixel ratio. Each layout
// pass fits or applies the requested zoom, sizes the canvas with a margin, keeps the image point at the
// centre when the scale changes, and reports the zoom shown in a later turn. Pinches and Ctrl+wheel do
// not zoom by themselves: they ask for a zoom through `onZoom`, which comes back as `zoom`.
class CanvasScrollView : public QScrollArea {
    Q_OBJECT
public:
    static constexpr double margin = 88;
    static constexpr double minimumZoom = 0.05;
    static constexpr double maximumZoom = 8;

    explicit CanvasScrollView(QWidget* parent = nullptr);

    // Requested zoom; none fits the picture to the visible area.
    std::optional<double> zoom;
    // Called with the zoom actually shown, after it changed.
    std::function<void(double)> onScale;
    // Called with a new requested zoom from a pinch or Ctrl+wheel.
    std::function<void(double)> onZoom;

    double displayedZoom() const { return m_displayedZoom; }
    EditorCanvas* canvas() const;

    // The layout pass.
    void layoutCanvas();
    // Asks for one layout pass in the next turn of the event loop.
    void setNeedsLayout();
    // A pinch by the given magnification (0.1 = 10 % larger) asks for the displayed zoom scaled by it.
    void magnify(double magnification);

protected:
    bool viewportEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    double m_displayedZoom = 1.0;
    bool m_layoutQueued = false;
    bool m_laying = false;
};

} // namespace vesk
