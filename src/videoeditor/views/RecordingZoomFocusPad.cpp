/*
 * Draws the still frame with the zoomed view outlined on it and turns mouse drags into focus
 * positions. Positions are fractions of the frame from 0 to 1, and frameRect() gives the one
 * rectangle that both painting and hit testing use, so the marker stays under the pointer. The pad
 * does not change its own focus: it emits changed() and shows a new position once its owner passes
 * it back through setInputs(). A drag is enclosed by editing(true) and editing(false). Screen
 * readers get the position as text and move it with named steps.
 */
#include "videoeditor/views/RecordingZoomFocusPad.h"

#include "ui/Theme.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace vesk {

namespace {

// A fraction of the frame, so one nudge moves the focus by 2 percent, for example from 0.50 to
// 0.52.
constexpr double nudgeStep = 0.02;

// One element with the position as its value and the four nudges as named actions.
class FocusPadAccessible : public QAccessibleWidget {
public:
    explicit FocusPadAccessible(RecordingZoomFocusPad* pad)
        : QAccessibleWidget(pad, QAccessible::Canvas)
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value) return pad()->accessibleValue();
        return QAccessibleWidget::text(kind);
    }
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QStringList actionNames() const override { return RecordingZoomFocusPad::nudgeNames(); }
    // The name comes from actionNames(), so it is one of the translated texts that nudge()
    // compares with.
    void doAction(const QString& name) override { pad()->nudge(name); }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    RecordingZoomFocusPad* pad() const { return static_cast<RecordingZoomFocusPad*>(widget()); }
};

// Qt passes the class name with its namespace. Returning null for other objects lets Qt go on to
// its other factories.
QAccessibleInterface* focusPadAccessible(const QString& className, QObject* object)
{
    if (className == QLatin1String("vesk::RecordingZoomFocusPad") && object->isWidgetType())
        return new FocusPadAccessible(static_cast<RecordingZoomFocusPad*>(object));
    return nullptr;
}

} // namespace

RecordingZoomFocusPad::RecordingZoomFocusPad(QWidget* parent)
    : QWidget(parent)
{
    // A static initialiser runs once per process, so creating more pads does not install the
    // factory again.
    static const bool installed = [] {
        QAccessible::installFactory(focusPadAccessible);
        return true;
    }();
    Q_UNUSED(installed);
    setAccessibleName(tr("Zoom focus position"));
    setCursor(Qt::CrossCursor);
}

void RecordingZoomFocusPad::setInputs(const QImage& image, QSizeF sourceSize, QPointF focus, double scale)
{
    // Compared before focus_ is overwritten. A new image or scale alone repaints the pad but is
    // not announced to screen readers, as their value is just the position.
    const bool valueChanged = focus != focus_;
    image_ = image;
    sourceSize_ = sourceSize;
    focus_ = focus;
    scale_ = scale;
    update();
    if (valueChanged && QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(this, accessibleValue());
        QAccessible::updateAccessibility(&event);
    }
}

// Fits the source into the pad, centred and with its proportions kept. A 1920 × 1080 source in a
// 320 × 166 pad gets k = 166 / 1080, so the frame is about 295 × 166 and starts 12.4 from the
// left. Sizes that are zero, negative or NaN give an empty rectangle, from which pointAt() returns
// no point.
QRectF RecordingZoomFocusPad::frameRect(QSizeF pad, QSizeF source)
{
    const double w = pad.width(), h = pad.height(), sw = source.width(), sh = source.height();
    if (!(w > 0 && h > 0 && sw > 0 && sh > 0)) return {};
    const double k = std::min(w / sw, h / sh);
    return {(w - sw * k) / 2, (h - sh * k) / 2, sw * k, sh * k};
}

// Expects a scale of at least 1. The centre is held half a view away from each edge, so the view
// stays inside the frame: at scale 2 half is 0.25, and a focus at x = 0.1 gives a view from 0 to
// 0.5.
QRectF RecordingZoomFocusPad::viewport(const QRectF& frame, QPointF focus, double scale)
{
    const double half = 0.5 / scale;
    const double cx = std::min(std::max(focus.x(), half), 1 - half);
    const double cy = std::min(std::max(focus.y(), half), 1 - half);
    return {frame.left() + (cx - half) * frame.width(), frame.top() + (cy - half) * frame.height(),
            frame.width() / scale, frame.height() / scale};
}

// Positions outside the frame land on its nearest edge, so a drag that leaves the pad still works.
std::optional<QPointF> RecordingZoomFocusPad::pointAt(QPointF position, const QRectF& frame)
{
    if (!std::isfinite(position.x()) || !std::isfinite(position.y())) return std::nullopt;
    if (!(frame.width() > 0 && frame.height() > 0)) return std::nullopt;
    return QPointF(std::clamp((position.x() - frame.left()) / frame.width(), 0.0, 1.0),
                   std::clamp((position.y() - frame.top()) / frame.height(), 0.0, 1.0));
}

QString RecordingZoomFocusPad::accessibleValue() const
{
    return tr("%1 percent from left, %2 percent from top")
        .arg(qlonglong(std::trunc(focus_.x() * 100)))
        .arg(qlonglong(std::trunc(focus_.y() * 100)));
}

// The order must match the cases in nudge(), which finds the direction by its index in this list.
QStringList RecordingZoomFocusPad::nudgeNames()
{
    return {tr("Move left"), tr("Move right"), tr("Move up"), tr("Move down")};
}

// Stops at the edges of the frame. An unknown name gives index -1 and does nothing. No editing()
// is sent around the change, as there is no drag.
void RecordingZoomFocusPad::nudge(const QString& name)
{
    const QStringList names = nudgeNames();
    const double x = focus_.x(), y = focus_.y();
    switch (names.indexOf(name)) {
    case 0: Q_EMIT changed(QPointF(std::max(x - nudgeStep, 0.0), y)); break;
    case 1: Q_EMIT changed(QPointF(std::min(x + nudgeStep, 1.0), y)); break;
    case 2: Q_EMIT changed(QPointF(x, std::max(y - nudgeStep, 0.0))); break;
    case 3: Q_EMIT changed(QPointF(x, std::min(y + nudgeStep, 1.0))); break;
    default: break;
    }
}

void RecordingZoomFocusPad::paintEvent(QPaintEvent*)
{
    const ColorScheme scheme = Theme::schemeOf(this);
    const QColor accent = Theme::accent(scheme);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 8, 8);
    painter.setClipPath(shape);
    painter.fillRect(rect(), Theme::canvas(scheme));

    const QRectF frame = frameRect(size(), sourceSize_);
    if (!image_.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(frame, image_);
    }
    const QRectF view = viewport(frame, focus_, scale_);
    // Only a frame is dimmed outside the view; without one the pad's own text stands on the plain pad.
    if (!image_.isNull()) {
        // With the odd-even rule the view, covered by both rectangles, is left out, and the rest
        // of the frame is darkened.
        QPainterPath dimming;
        dimming.setFillRule(Qt::OddEvenFill);
        dimming.addRect(frame);
        dimming.addRect(view);
        painter.fillPath(dimming, QColor(0, 0, 0, 89));
    }

    // Stroked inside the viewport's bounds.
    QPen outline(accent, 2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    painter.setPen(outline);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(view.adjusted(1, 1, -1, -1));

    // Uses the focus as it is, not the clamped centre of the view, so near an edge the marker sits
    // off the middle of the outline.
    const QPointF marker(frame.left() + focus_.x() * frame.width(), frame.top() + focus_.y() * frame.height());
    constexpr double radius = 9.5;
    // Two larger translucent discs, the widest first, form a soft edge around the accent disc.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 40));
    painter.drawEllipse(marker, radius + 2, radius + 2);
    painter.setBrush(QColor(0, 0, 0, 60));
    painter.drawEllipse(marker, radius + 1, radius + 1);
    painter.setBrush(accent);
    painter.drawEllipse(marker, radius, radius);
    painter.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(marker - QPointF(4.5, 0), marker + QPointF(4.5, 0));
    painter.drawLine(marker - QPointF(0, 4.5), marker + QPointF(0, 4.5));
}

void RecordingZoomFocusPad::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return;
    // Set even if the press yields no point; dragging_ follows with the first valid one.
    pressed_ = true;
    drag(event->position());
}

void RecordingZoomFocusPad::mouseMoveEvent(QMouseEvent* event)
{
    if (pressed_) drag(event->position());
}

void RecordingZoomFocusPad::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return;
    endDrag();
}

void RecordingZoomFocusPad::hideEvent(QHideEvent* event)
{
    // The release may never reach a hidden pad, so the drag is closed here and its editing(false)
    // is not lost.
    endDrag();
    QWidget::hideEvent(event);
}

// editing(true) goes out before the first changed(), so the owner's gesture is open when the first
// position arrives. A plain click takes the same path and is a short drag of its own.
void RecordingZoomFocusPad::drag(QPointF position)
{
    const std::optional<QPointF> point = pointAt(position, frameRect(size(), sourceSize_));
    if (!point) return;
    if (!dragging_) {
        dragging_ = true;
        Q_EMIT editing(true);
    }
    Q_EMIT changed(*point);
}

// Can be called at any time: editing(false) is sent only if an editing(true) came before it.
void RecordingZoomFocusPad::endDrag()
{
    pressed_ = false;
    if (!dragging_) return;
    dragging_ = false;
    Q_EMIT editing(false);
}

} // namespace vesk
