#pragma once

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QStringList>
#include <QWidget>

namespace vesk {

// The still frame on which the selected zoom's focus point is placed: the part the zoom crops away is dimmed,
// the part it shows is outlined, and the focus point is marked. A press or drag moves the point under the
// pointer. Holds no model: the host sets the inputs on every refresh and forwards `changed` and `editing`.
class RecordingZoomFocusPad : public QWidget {
    Q_OBJECT
public:
    explicit RecordingZoomFocusPad(QWidget* parent = nullptr);

    // `focus` is in frame fractions (0 at the left and top edges); `scale` is 1 or more.
    void setInputs(const QImage& image, QSizeF sourceSize, QPointF focus, double scale);
    QPointF focus() const { return focus_; }
    bool dragging() const { return dragging_; }

    // The recording's shape fitted and centred in the pad; empty when either size has a zero side.
    static QRectF frameRect(QSizeF pad, QSizeF source);
    // What the zoom shows, inside the frame: a 1 / scale part centred on the focus, stopped at the edges.
    static QRectF viewport(const QRectF& frame, QPointF focus, double scale);
    // The focus point under a pad position, pinned to the frame; none when nothing maps.
    static std::optional<QPointF> pointAt(QPointF position, const QRectF& frame);

    // "50 percent from left, 25 percent from top", the numbers truncated.
    QString accessibleValue() const;
    static QStringList nudgeNames();
    // Sends the point that the named nudge moves to ("Move left", ...): two hundredths, kept in the frame.
    void nudge(const QString& name);

Q_SIGNALS:
    void changed(QPointF point);
    // True right before the first change of a drag, false when it ends or the pad goes away during it.
    void editing(bool active);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void drag(QPointF position);
    void endDrag();

    QImage image_;
    QSizeF sourceSize_;
    QPointF focus_{0.5, 0.5};
    double scale_ = 2;
    bool pressed_ = false;
    bool dragging_ = false;
};

} // namespace vesk
