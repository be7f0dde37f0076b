#include "editor/canvas/CanvasScrollView.h"

#include "editor/canvas/EditorCanvas.h"
#include "editor/document/EditorDocument.h"

#include <QCoreApplication>
#include <QNativeGestureEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace vesk {

namespace {

constexpr double scaleChangeThreshold = 0.0001;
constexpr double reportThreshold = 0.0001;
constexpr double smallestPreviousScale = 0.001;
// One wheel notch with Ctrl held zooms like a pinch of 10 %.
constexpr double zoomPerNotch = 0.1;

} // namespace

CanvasScrollView::CanvasScrollView(QWidget* parent)
    : QScrollArea(parent)
{
    // We size the canvas ourselves in every layout pass.
    setWidgetResizable(false);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

EditorCanvas* CanvasScrollView::canvas() const
{
    return qobject_cast<EditorCanvas*>(widget());
}

void CanvasScrollView::layoutCanvas()
{
    // Not shown yet: the first pass runs when the view gets its size. Scroll bars that show or hide inside
    // the pass resize the viewport; the pass itself takes care of that.
    EditorCanvas* canvas = this->canvas();
    if (m_laying || !isVisible() || !canvas || !canvas->doc()) return;
    m_laying = true;
    const EditorDocument& doc = *canvas->doc();
    const QRectF before = canvas->imageRect();
    const double previousScale = canvas->imageScale();
    const QPointF centre(horizontalScrollBar()->value() + viewport()->width() * 0.5,
                         verticalScrollBar()->value() + viewport()->height() * 0.5);

    const double allowance = doc.background() != QStringLiteral("None") && doc.tool() != EditTool::crop ? 2 * doc.padding() : 0;
    const double contentWidth = doc.base().width() + allowance;
    const double contentHeight = doc.base().height() + allowance;
    const double ratio = std::max(devicePixelRatioF(), 1.0);
    double cw = 0;
    double ch = 0;
    double scale = previousScale;
    double width = 0;
    double height = 0;
    // Sizing the canvas may show or hide a scroll bar, which changes the visible size: size again until it
    // settles (a scroll bar of each kind at most).
    for (int attempt = 0; attempt < 3; ++attempt) {
        cw = viewport()->width();
        ch = viewport()->height();
        const double fit = std::min(std::max(cw - margin, 1.0) / std::max(contentWidth, 1.0),
                                    std::max(ch - margin, 1.0) / std::max(contentHeight, 1.0));
        scale = zoom && std::isfinite(*zoom) ? std::clamp(*zoom, minimumZoom, maximumZoom) / ratio : fit;
        width = std::max(contentWidth * scale + margin, cw);
        height = std::max(contentHeight * scale + margin, ch);
        canvas->setImageScale(scale);
        canvas->resize(int(std::ceil(width)), int(std::ceil(height)));
        horizontalScrollBar()->setRange(0, std::max(canvas->width() - int(cw), 0));
        verticalScrollBar()->setRange(0, std::max(canvas->height() - int(ch), 0));
        QEvent request(QEvent::LayoutRequest);
        QCoreApplication::sendEvent(this, &request);
        if (viewport()->width() == cw && viewport()->height() == ch) break;
    }
    const double displayed = ratio * scale;

    if (!zoom) {
        horizontalScrollBar()->setValue(0);
        verticalScrollBar()->setValue(0);
    } else if (std::abs(previousScale - scale) > scaleChangeThreshold) {
        const double px = (centre.x() - before.left()) / std::max(previousScale, smallestPreviousScale);
        const double py = (centre.y() - before.top()) / std::max(previousScale, smallestPreviousScale);
        const QRectF after = canvas->imageRect();
        const double x = std::max(std::min(after.left() + px * scale - cw * 0.5, width - cw), 0.0);
        const double y = std::max(std::min(after.top() + py * scale - ch * 0.5, height - ch), 0.0);
        horizontalScrollBar()->setValue(qRound(x));
        verticalScrollBar()->setValue(qRound(y));
    }
    canvas->layoutTextEditor();
    canvas->update();
    m_laying = false;

    if (std::abs(m_displayedZoom - displayed) > reportThreshold) {
        m_displayedZoom = displayed;
        // Never inside the pass that computed it.
        QMetaObject::invokeMethod(
            this, [this, displayed] { if (onScale) onScale(displayed); }, Qt::QueuedConnection);
    }
}

void CanvasScrollView::setNeedsLayout()
{
    if (m_layoutQueued) return;
    m_layoutQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_layoutQueued = false;
            layoutCanvas();
        },
        Qt::QueuedConnection);
}

void CanvasScrollView::magnify(double magnification)
{
    if (!onZoom || !std::isfinite(magnification)) return;
    onZoom(std::clamp(m_displayedZoom * (1 + magnification), minimumZoom, maximumZoom));
}

bool CanvasScrollView::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::NativeGesture) {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            magnify(gesture->value());
            return true;
        }
    }
    const bool handled = QScrollArea::viewportEvent(event);
    if (event->type() == QEvent::Resize) layoutCanvas();
    return handled;
}

void CanvasScrollView::wheelEvent(QWheelEvent* event)
{
    // Touchpads rarely deliver pinches on X11: Ctrl with the wheel is the way to zoom there.
    if (event->modifiers() & Qt::ControlModifier) {
        const double notches = event->angleDelta().y() / 120.0;
        if (notches != 0) magnify(zoomPerNotch * notches);
        event->accept();
        return;
    }
    QScrollArea::wheelEvent(event);
}

void CanvasScrollView::showEvent(QShowEvent* event)
{
    QScrollArea::showEvent(event);
    setNeedsLayout();
}

bool CanvasScrollView::focusNextPrevChild(bool next)
{
    // A scroll area brings the control Tab lands on into view: here that is the canvas itself, which would be
    // centred, moving the picture the user scrolled to.
    return QWidget::focusNextPrevChild(next);
}

} // namespace vesk
