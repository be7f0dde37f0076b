// Gestures of EditorCanvas: the press decides what the drag and the release do; the drag writes the
// geometry into the document at every event, computed from the copy taken at the press and the pointer's
// offset, so it can be replayed; the release adds or drops the drawn mark and resets the gesture.
#include "editor/canvas/EditorCanvas.h"

#include "capture/CaptureSelectionGeometry.h"
#include "editor/document/AnnotationStrokes.h"
#include "editor/document/EditorCropGeometry.h"
#include "editor/document/EditorDocument.h"
#include "editor/tools/OverlayGeometry.h"
#include "editor/tools/SmartHighlightModel.h"
#include "ui/FocusIndicator.h"

#include <QGuiApplication>
#include <QKeySequence>
#include <QLineF>
#include <QMouseEvent>
#include <QStyleHints>

#include <algorithm>
#include <cmath>
#include <limits>

namespace vesk {

namespace {

// The reaches and the tolerance are in view points, so grabbing feels the same at any zoom;
// smallestMark is compared with a length in image pixels.
constexpr double cropHandleReach = 10;
constexpr double handleReach = 9;
constexpr double selectTolerance = 5;
constexpr double smallestMark = 2.0;

// Option is Alt. Window managers often take Alt with a drag for moving windows, so Ctrl counts as Option
// too once the button is down (it means nothing else to a drag).
bool dragOption(Qt::KeyboardModifiers modifiers)
{
    // Either key is enough. The press itself reads Alt alone, because Ctrl held at that moment
    // starts a region selection.
    return modifiers & (Qt::AltModifier | Qt::ControlModifier);
}

QRectF spanned(const QPointF& a, const QPointF& b)
{
    // The two points may come in any order and the size is never negative: (50, 40) and (10, 60)
    // give a 40 by 20 rectangle at (10, 40).
    return QRectF(std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::abs(a.x() - b.x()), std::abs(a.y() - b.y()));
}

QPointF cornerOf(const QRectF& r, OverlayCorner corner)
{
    switch (corner) {
    case OverlayCorner::topLeft: return r.topLeft();
    case OverlayCorner::topRight: return r.topRight();
    case OverlayCorner::bottomLeft: return r.bottomLeft();
    case OverlayCorner::bottomRight: return r.bottomRight();
    }
    return r.topLeft();
}

QPointF oppositeCorner(const QRectF& r, OverlayCorner corner)
{
    // The corner that stays in place while the given one is dragged.
    switch (corner) {
    case OverlayCorner::topLeft: return r.bottomRight();
    case OverlayCorner::topRight: return r.bottomLeft();
    case OverlayCorner::bottomLeft: return r.topRight();
    case OverlayCorner::bottomRight: return r.topLeft();
    }
    return r.bottomRight();
}

bool insideBounds(const QPointF& point, const QRectF& bounds)
{
    // All four edges count as inside, also for a rectangle without width or height, where
    // QRectF::contains says no. A NaN coordinate fails the comparisons and counts as outside.
    return point.x() >= bounds.left() && point.x() <= bounds.right() && point.y() >= bounds.top() && point.y() <= bounds.bottom();
}

QString bendHint()
{
    return QStringLiteral("Drag the middle handle to bend · Alt–arrow keys adjust it · %1 duplicates.")
        .arg(QKeySequence(Qt::CTRL | Qt::Key_D).toString(QKeySequence::NativeText));
}

const QList<AnnotationGuideIndex::Axis> bothAxes{AnnotationGuideIndex::Axis::x, AnnotationGuideIndex::Axis::y};

} // namespace

int EditorCanvas::countClick(const QMouseEvent& event)
{
    // Each press is compared with the one before it, not with the first: at an interval of 400 ms,
    // presses at 0, 300 and 600 ms on one spot count 1, 2, 3. It has to run exactly once per
    // press, since it also stores the time and place for the next.
    const QStyleHints* hints = QGuiApplication::styleHints();
    // The times are unsigned, so a timestamp older than the last one wraps to a huge difference
    // and starts a new count. The test for a count above 0 keeps the very first press from being
    // compared with the initial zeros.
    const bool again = m_clickCount > 0 && event.timestamp() - m_lastClickTime <= quint64(hints->mouseDoubleClickInterval())
                       && QLineF(event.position(), m_lastClickPosition).length() <= hints->mouseDoubleClickDistance();
    m_clickCount = again ? m_clickCount + 1 : 1;
    m_lastClickTime = event.timestamp();
    m_lastClickPosition = event.position();
    return m_clickCount;
}

void EditorCanvas::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    // The second press of a double click arrives here too, as QWidget's default double click
    // handler calls mousePressEvent.
    press(event->position(), event->modifiers(), countClick(*event));
}

void EditorCanvas::mouseMoveEvent(QMouseEvent* event)
{
    // Stored before the gesture runs, because finishDraft releases at this position.
    m_pointer = event->position();
    if (event->buttons() & Qt::LeftButton) drag(event->position(), event->modifiers());
    else hover(event->position(), event->modifiers());
}

void EditorCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    m_pointer = event->position();
    release(event->position(), event->modifiers());
}

void EditorCanvas::finishDraft()
{
    // Only a mark still being drawn is affected; the drag of an existing one goes on. Keys held at
    // this moment are ignored, so the final update applies neither Shift nor Alt.
    if (m_draft) release(m_pointer, Qt::NoModifier);
}

Annotation EditorCanvas::newDraft(const QPointF& q) const
{
    const EditorDocument& doc = *m_doc;
    qint64 number = 0;
    for (const Annotation& mark : doc.annotations()) {
        // The next number follows the highest in use and leaves gaps alone: after 1, 2 and 5 comes
        // 6, and without numbered marks it is 1.
        if (mark.tool == EditTool::number) number = std::max(number, mark.number);
    }
    Annotation draft;
    draft.id = QUuid::createUuid();
    draft.tool = doc.tool();
    draft.start = q;
    // Start and end coincide until updateDraft moves the end; this is how release recognises a
    // mere click.
    draft.end = q;
    draft.points = {q};
    draft.ink = doc.ink();
    draft.width = doc.lineWidth();
    draft.text = doc.textValue();
    draft.number = number + 1;
    if (draft.tool == EditTool::magnify) draft.magnification = doc.magnifierZoom();
    if (draft.tool == EditTool::rectangle || draft.tool == EditTool::ellipse) draft.filled = doc.shapeFilled();
    if (draft.tool == EditTool::arrow) draft.arrowStyle = doc.arrowStyle();
    if (draft.tool == EditTool::pen) draft.smoothed = doc.smoothPen();
    return draft;
}

Annotation EditorCanvas::newTextBox(const QPointF& q) const
{
    const EditorDocument& doc = *m_doc;
    const double room = doc.base().width() - q.x();
    // The box is 480 wide or as wide as the space to the right edge, but at least 48. In a 1000
    // pixel image a press at 300 gives 480, at 800 gives 200, and at 980 gives 48, which reaches
    // past the edge.
    const double width = room >= 480 ? 480 : std::max(room, 48.0);
    Annotation box;
    box.id = QUuid::createUuid();
    box.tool = EditTool::text;
    box.start = q;
    box.end = QPointF(q.x() + width, q.y() + 80);
    box.ink = doc.ink();
    // For text the width field carries a fifth of the size: 30 is stored as 6.
    box.width = doc.textSize() / 5;
    box.number = 1;
    box.textStyle = doc.textStyle();
    return box;
}

void EditorCanvas::press(const QPointF& position, Qt::KeyboardModifiers modifiers, int clickCount)
{
    // An open text box is committed first; the press then goes on as any other.
    finishText(true);
    // No gesture starts while a pixel task runs, but the text box above has been committed by
    // then.
    if (!m_doc || m_doc->processingPixels()) return;
    EditorDocument& doc = *m_doc;
    // The pointer takes over: the ring a Tab showed goes, as a click gives any control the focus without one.
    window()->setAttribute(Qt::WA_KeyboardFocusChange, false);
    setFocus(Qt::MouseFocusReason);
    FocusIndicator::showFocusOf(this);
    m_gestureCheckpoint = false;
    m_hoverPoint.reset();
    m_highlightGesture.reset();
    clearGuides();
    // The free point serves handles, which may be grabbed from just outside the picture; the
    // clamped one serves geometry that has to start on it.
    const QPointF p = point(position, false);
    const QPointF q = point(position, true);
    const bool option = modifiers & Qt::AltModifier;
    const bool command = modifiers & Qt::ControlModifier;

    // Each path of this branch returns, so handles of marks, Ctrl and the drawing tools below have
    // no effect while cropping.
    if (doc.tool() == EditTool::crop) {
        if (const std::optional<QRectF> crop = doc.cropSelection()) {
            std::optional<CropHandle> nearest;
            double distance = std::numeric_limits<double>::infinity();
            for (const CropHandle handle : CropHandles::allCases()) {
                const double d = QLineF(p, CropHandles::point(handle, *crop)).length();
                // The nearest handle is taken, not the first in reach, which matters when the
                // handles of a small crop crowd together. At equal distance the earlier in the
                // list stays.
                if (d < distance) {
                    distance = d;
                    nearest = handle;
                }
            }
            // The distance is in image pixels and is scaled to view points: 4 pixels at scale 2
            // are 8 points and within reach, 6 pixels are 12 and are not.
            if (nearest && distance * m_imageScale <= cropHandleReach) {
                m_cropOrigin = crop;
                m_cropHandle = nearest;
                m_anchor = p;
                return;
            }
        }
        // Comes after the handles, so one on the picture's border can be taken from outside, while
        // a new crop has to begin on the picture.
        if (!imageRect().contains(position)) return;
        m_anchor = p;
        m_cropHandle.reset();
        const std::optional<QRectF> crop = doc.cropSelection();
        // Origin and handle together tell dragCrop what to do: no origin draws a new crop, an
        // origin alone moves it, an origin with a handle resizes it. Alt drops the origin, so a
        // new crop can be started inside the present one.
        m_cropOrigin = !option && crop && crop->contains(p) ? crop : std::nullopt;
        return;
    }

    // Before the test for the picture and before the tools, so the handles of a selected mark work
    // with whichever tool is chosen, except while cropping.
    if (pressOnHandles(p, modifiers)) return;
    if (!imageRect().contains(position)) return;
    // A drag does nothing without an anchor. The text, magnifier and region branches below finish
    // with the press and reset it for that reason.
    m_anchor = q;

    if (doc.tool() == EditTool::text) {
        m_anchor.reset();
        Q_EMIT textEditRequested(newTextBox(q));
        return;
    }
    // Tested before the Ctrl case: with a magnifier selected and its source being chosen, a press
    // with Ctrl still sets the source.
    if (doc.selectedMagnifier() && (doc.choosingMagnifierSource() || option)) {
        m_anchor.reset();
        doc.setMagnifierSource(q);
        update();
        return;
    }
    // Ctrl selects a region with whichever drawing or select tool is active, not just with
    // smartSelect.
    if (doc.tool() == EditTool::smartSelect || command) {
        m_anchor.reset();
        // Runs as the document's pixel task, which reports its own progress; nothing waits here.
        doc.selectRegion(q);
        return;
    }
    if (doc.tool() == EditTool::color) {
        doc.pick(q);
        return;
    }
    if (doc.tool() == EditTool::select) {
        std::optional<Annotation> hit;
        const QList<Annotation>& marks = doc.annotations();
        // Goes from the end of the list, so where marks overlap the later one is hit.
        for (qsizetype i = marks.size() - 1; i >= 0; --i) {
            // The tolerance is turned into image pixels: at scale 0.5 five view points are 10
            // pixels, at scale 2 they are 2.5.
            if (marks[i].hitTest(q, selectTolerance / m_imageScale)) {
                hit = marks[i];
                break;
            }
        }
        doc.setSelectedID(hit ? std::optional<QUuid>(hit->id) : std::nullopt);
        doc.setChoosingMagnifierSource(false);
        if (hit && hit->tool == EditTool::arrow) doc.setInfo(bendHint());
        // Exactly two, so a third click in a row does not ask for the editor again.
        if (clickCount == 2 && hit && hit->tool == EditTool::text) {
            m_anchor.reset();
            Q_EMIT textEditRequested(*hit);
            return;
        }
        // Copied even when nothing was hit; the empty origin then leaves the following drag
        // without a mark to move.
        m_movingOrigin = hit;
        return;
    }
    m_draft = newDraft(q);
    // On detected text the highlighter follows the lines from the start.
    const std::optional<HighlightMap>& map = doc.smartHighlighter().map();
    // A press beside the detected lines, or with Alt held, starts a plain rectangle and keeps it
    // for this gesture.
    if (doc.tool() == EditTool::highlight && doc.smartHighlightEnabled() && !option && map && map->line(q)) {
        // The map is copied together with the revision it belongs to, so the drag works on one
        // fixed set of lines and updateDraft can tell when the source has changed.
        m_highlightGesture = std::make_pair(*map, doc.highlightSourceRevision());
        updateDraft(q, false, false);
    }
    update();
}

// The ends and bend of a selected line-like mark, then the corners of a selected box.
bool EditorCanvas::pressOnHandles(const QPointF& p, Qt::KeyboardModifiers modifiers)
{
    const EditorDocument& doc = *m_doc;
    if (const std::optional<Annotation> selected = doc.selectedAnnotation();
        selected && (selected->tool == EditTool::arrow || selected->tool == EditTool::line || selected->tool == EditTool::ruler)) {
        // Distances are scaled to view points before they are compared with the reach.
        const double toStart = QLineF(p, selected->start).length() * m_imageScale;
        const double toEnd = QLineF(p, selected->end).length() * m_imageScale;
        if (toStart < handleReach || toEnd < handleReach) {
            m_endpointOrigin = selected;
            // When both ends are in reach, as on a very short line, the start is the one that
            // moves.
            m_movingStart = toStart < handleReach;
            m_anchor = p;
            return true;
        }
        // Tested after the ends, so these win where the bend handle lies close to one.
        if (selected->tool == EditTool::arrow && QLineF(p, AnnotationStrokes::bendHandle(*selected)).length() * m_imageScale < handleReach) {
            m_bendingOrigin = selected;
            m_anchor = p;
            return true;
        }
    }
    const std::optional<Annotation> box = doc.selectedResizable();
    // With Ctrl or Alt the press is left to the region selection and the magnifier source in
    // press; taking it here would hide them near a corner.
    if (!box || doc.choosingMagnifierSource() || (modifiers & (Qt::ControlModifier | Qt::AltModifier))) return false;
    // Corners are those of the normalized box, since a mark drawn towards the upper left has its
    // start at the bottom right.
    const QRectF r = spanned(box->start, box->end);
    for (const OverlayCorner corner : {OverlayCorner::topLeft, OverlayCorner::topRight, OverlayCorner::bottomLeft, OverlayCorner::bottomRight}) {
        if (QLineF(p, cornerOf(r, corner)).length() * m_imageScale <= handleReach) {
            m_resizingOrigin = box;
            m_resizingCorner = corner;
            m_anchor = p;
            return true;
        }
    }
    return false;
}

void EditorCanvas::updateDraft(const QPointF& target, bool shift, bool freehand)
{
    if (!m_doc || !m_anchor || !m_draft) return;
    EditorDocument& doc = *m_doc;
    // A tool changed in the middle of drawing drops the draft, so the release adds nothing.
    if (m_draft->tool != doc.tool()) {
        clearGesture();
        return;
    }
    const QPointF anchor = *m_anchor;
    if (m_highlightGesture) {
        // The copied lines hold only for the picture they were found on. When the source, the tool
        // or the setting has changed, or a pixel task has begun, the gesture ends without a mark.
        const bool current = m_highlightGesture->second == doc.highlightSourceRevision() && doc.tool() == EditTool::highlight
                             && doc.smartHighlightEnabled() && !doc.processingPixels();
        if (!current) {
            clearGesture();
            return;
        }
        if (!freehand) {
            // Computed anew from the anchor at each event, so moving back takes lines off again.
            // The result replaces the draft as a whole; the id is carried over so that it stays
            // the same mark.
            std::optional<Annotation> lines = m_highlightGesture->first.annotation(anchor, target, m_draft->ink);
            if (!lines) {
                clearGesture();
                doc.setInfo(QStringLiteral("Highlight up to 256 lines at a time."));
                return;
            }
            lines->id = m_draft->id;
            m_draft = lines;
            return;
        }
        // Alt draws the plain rectangle; letting go returns to the lines at the next move.
        m_draft->start = anchor;
        // Without these rectangles release applies the minimum length again, as for any other
        // rectangle.
        m_draft->highlightRects.reset();
    }
    const QRectF bounds(0, 0, doc.base().width(), doc.base().height());
    const EditTool tool = m_draft->tool;
    QPointF end = target;
    if (shift) {
        if (tool == EditTool::arrow || tool == EditTool::line || tool == EditTool::ruler) {
            end = AnnotationStrokes::constrainedEnd(anchor, target, bounds);
        } else if (tool != EditTool::pen) {
            // The longer side sets both, in the pointer's direction: from (100, 100) to (130, 80)
            // the side is 30 and the end becomes (130, 70).
            const double d = std::max(std::abs(target.x() - anchor.x()), std::abs(target.y() - anchor.y()));
            end = QPointF(target.x() < anchor.x() ? anchor.x() - d : anchor.x() + d, target.y() < anchor.y() ? anchor.y() - d : anchor.y() + d);
        }
    }
    // Has to match the list in guideGestureCanSnap.
    static const QList<EditTool> snapping{EditTool::arrow,   EditTool::line,      EditTool::magnify, EditTool::rectangle, EditTool::ellipse,
                                          EditTool::highlight, EditTool::spotlight, EditTool::redact, EditTool::pixelate};
    if (snapping.contains(tool)) {
        QList<AnnotationGuideIndex::Guide> shown;
        if (doc.snapToGuides() && !freehand) {
            // No id is excluded, since the draft is not among the document's marks yet.
            const AnnotationGuideIndex& index = indexForGuides(std::nullopt);
            const AnnotationGuideIndex::Result result = index.point(end, m_imageScale, shift ? std::optional<QPointF>(anchor) : std::nullopt, bothAxes);
            // A snap that would leave the picture is dropped together with its guides, and the end
            // stays where the pointer put it.
            if (insideBounds(result.point, index.bounds())) {
                end = result.point;
                shown = result.guides;
            }
        }
        // Assigned even when empty, which removes the lines of an earlier event once Alt is held
        // or snapping is off.
        m_guideLines = shown;
    }
    m_draft->end = end;
    // Events that repeat the last position add no point; the release would otherwise double the
    // final one.
    if (tool == EditTool::pen && (m_draft->points.isEmpty() || m_draft->points.last() != end)) m_draft->points.append(end);
    // Derived from the present end each time, so the curve follows the drag.
    if (tool == EditTool::arrow && doc.curvedArrow()) m_draft->arrowControl = AnnotationStrokes::defaultControl(anchor, end, bounds);
}

qsizetype EditorCanvas::indexOf(const QUuid& id) const
{
    // Looked up by id at each drag event, because the list may have changed in between; the index
    // holds only until the next change.
    const QList<Annotation>& marks = m_doc->annotations();
    for (qsizetype i = 0; i < marks.size(); ++i) {
        if (marks[i].id == id) return i;
    }
    return -1;
}

void EditorCanvas::writeBack(qsizetype index, const Annotation& annotation)
{
    // The list is a value: the change goes into a copy, and the document sees it only through its
    // setter. The index has to be valid, as it is not tested here.
    QList<Annotation> marks = m_doc->annotations();
    marks[index] = annotation;
    m_doc->setAnnotations(marks);
}

void EditorCanvas::drag(const QPointF& position, Qt::KeyboardModifiers modifiers)
{
    if (!m_doc || m_doc->processingPixels() || !m_anchor) return;
    EditorDocument& doc = *m_doc;
    const QPointF q = point(position, true);
    if (m_guideIndex && !guideStateValid()) {
        // The document moved on under the gesture: keep what was reached, as one undo step, and stop.
        doc.finishAnnotationGesture(false);
        clearGesture();
        update();
        return;
    }
    // Stored after the stale test, whose clearGesture would wipe it, and before the movement test,
    // so an event without movement can be replayed too.
    m_lastDragEvent = DragEvent{position, modifiers};
    // Cleared for each event; a step that snaps fills it again, so bending or a crop shows no
    // leftover lines.
    m_guideLines.clear();
    // The drag had opened a step in the document and it has since been closed elsewhere. Further
    // events are ignored, as they would write outside any step.
    if (m_gestureCheckpoint && !doc.hasAnnotationGesture()) return;
    const bool shift = modifiers & Qt::ShiftModifier;
    const bool option = dragOption(modifiers);
    // Leaves before the undo step is opened, so a crop drag starts no annotation gesture. The
    // position is unclamped here; the picture's bounds go to the geometry functions instead.
    if (doc.tool() == EditTool::crop) return dragCrop(point(position, false), shift);

    // Only changes to existing marks open a step. A draft is not in the document before the
    // release.
    if (!m_gestureCheckpoint && (m_movingOrigin || m_resizingOrigin || m_endpointOrigin || m_bendingOrigin)) {
        // A press without movement leaves no undo step.
        if (point(position, false) == *m_anchor) return;
        doc.beginAnnotationGesture();
        m_gestureCheckpoint = true;
    }
    // A press sets at most one of these origins. If the mark has disappeared, control falls
    // through to updateDraft, which does nothing without a draft.
    if (m_bendingOrigin) {
        if (const qsizetype i = indexOf(m_bendingOrigin->id); i >= 0) return dragBend(i, point(position, false));
    }
    if (m_endpointOrigin) {
        if (const qsizetype i = indexOf(m_endpointOrigin->id); i >= 0) return dragEndpoint(i, q, shift, option);
    }
    if (m_resizingOrigin && m_resizingCorner) {
        if (const qsizetype i = indexOf(m_resizingOrigin->id); i >= 0) return dragCorner(i, point(position, false), shift, option);
    }
    if (m_movingOrigin) {
        if (const qsizetype i = indexOf(m_movingOrigin->id); i >= 0) return dragMove(i, q, option);
    }
    updateDraft(q, shift, option);
    update();
}

void EditorCanvas::dragCrop(const QPointF& p, bool shift)
{
    EditorDocument& doc = *m_doc;
    std::optional<double> ratio = doc.cropRatio();
    // Shift asks for a square only where the document sets no ratio of its own.
    if (!ratio && shift) ratio = 1;
    const QRectF bounds(0, 0, doc.base().width(), doc.base().height());
    std::optional<QRectF> rect;
    if (!m_cropOrigin) {
        rect = EditorCropGeometry::dragged(*m_anchor, p, bounds, ratio);
    } else if (m_cropHandle) {
        rect = EditorCropGeometry::resized(*m_cropOrigin, *m_cropHandle, p, bounds, ratio);
    } else {
        // The offset since the press is applied to the crop as it was then, so steps do not add
        // up: an origin at 50 grabbed at 60 lies at 65 when the pointer is at 75.
        const double dx = p.x() - m_anchor->x();
        const double dy = p.y() - m_anchor->y();
        if (std::isfinite(dx) && std::isfinite(dy)) {
            const QSizeF size(CaptureSelectionGeometry::nearest(m_cropOrigin->width()), CaptureSelectionGeometry::nearest(m_cropOrigin->height()));
            rect = CaptureSelectionGeometry::fixed(QPointF(m_cropOrigin->left() + dx, m_cropOrigin->top() + dy), size, bounds, 1);
        }
    }
    // Without a result the crop keeps its last value.
    if (rect) doc.setCropSelection(rect);
    update();
}

void EditorCanvas::dragBend(qsizetype index, const QPointF& p)
{
    const EditorDocument& doc = *m_doc;
    // Adding the offset to the old handle keeps the grip where it was taken; setting the handle to
    // the pointer would make it jump by up to the reach.
    const QPointF moved = AnnotationStrokes::bendHandle(*m_bendingOrigin) + (p - *m_anchor);
    // The handle is held on the picture, not the control point, which may lie outside it.
    const QPointF handle(std::clamp(moved.x(), 0.0, double(doc.base().width())), std::clamp(moved.y(), 0.0, double(doc.base().height())));
    Annotation arrow = doc.annotations()[index];
    const QPointF middle = (m_bendingOrigin->start + m_bendingOrigin->end) / 2;
    // A quadratic curve passes at its middle through a quarter of start plus end plus half the
    // control point; solved for the control point this gives the line below. For ends (0, 0) and
    // (100, 0) and a handle at (50, 20) it is (50, 40), and the curve's middle is at 20 again.
    arrow.arrowControl = 2 * handle - middle;
    writeBack(index, arrow);
    update();
}

void EditorCanvas::dragEndpoint(qsizetype index, const QPointF& q, bool shift, bool freehand)
{
    const EditorDocument& doc = *m_doc;
    const QRectF bounds(0, 0, doc.base().width(), doc.base().height());
    // The end that stays comes from the copy made at the press; it is also the point Shift
    // measures the direction from.
    const QPointF fixed = m_movingStart ? m_endpointOrigin->end : m_endpointOrigin->start;
    QPointF end = shift ? AnnotationStrokes::constrainedEnd(fixed, q, bounds) : q;
    if (m_endpointOrigin->tool != EditTool::ruler && doc.snapToGuides() && !freehand) {
        // The dragged mark's own id is left out of the index.
        const AnnotationGuideIndex& index = indexForGuides(m_endpointOrigin->id);
        const AnnotationGuideIndex::Result result = index.point(end, m_imageScale, shift ? std::optional<QPointF>(fixed) : std::nullopt, bothAxes);
        // A snap beyond the picture is refused and the unsnapped end is kept.
        if (insideBounds(result.point, index.bounds())) {
            end = result.point;
            m_guideLines = result.guides;
        }
    }
    // The present mark is changed, not the copy from the press, so its other properties keep the
    // values they have now.
    Annotation mark = doc.annotations()[index];
    (m_movingStart ? mark.start : mark.end) = end;
    writeBack(index, mark);
    update();
}

void EditorCanvas::dragCorner(qsizetype index, const QPointF& p, bool shift, bool freehand)
{
    const Annotation& origin = *m_resizingOrigin;
    const OverlayCorner corner = *m_resizingCorner;
    // Pictures and magnifiers keep their proportions unless Shift is held; for other marks Shift
    // turns it on.
    const bool keepAspect = (origin.tool == EditTool::image || origin.tool == EditTool::magnify) != shift;
    const QRectF before = spanned(origin.start, origin.end);
    const QList<AnnotationGuideIndex::Axis> axes =
        origin.tool == EditTool::text ? QList<AnnotationGuideIndex::Axis>{AnnotationGuideIndex::Axis::x} : bothAxes;
    // The box is resized twice. The first pass finds where the corner would land, and that point
    // is snapped; the second builds the box from the snapped corner, so the proportions hold after
    // snapping too.
    QPointF c = cornerOf(OverlayGeometry::resized(before, corner, p, keepAspect), corner);
    const bool snap = m_doc->snapToGuides() && !freehand;
    if (snap) {
        const AnnotationGuideIndex::Result result = indexForGuides(origin.id).point(
            c, m_imageScale, keepAspect ? std::optional<QPointF>(oppositeCorner(before, corner)) : std::nullopt, axes);
        c = result.point;
        m_guideLines = result.guides;
    }
    const QRectF after = OverlayGeometry::resized(before, corner, c, keepAspect);
    Annotation mark = m_doc->annotations()[index];
    // Start and end become the top left and bottom right, whatever direction the mark was drawn
    // in.
    mark.start = after.topLeft();
    writeBack(index, mark);
    mark.end = after.bottomRight();
    writeBack(index, mark);
    if (origin.tool == EditTool::text) {
        // The style comes from the copy made at the press, so each event fits the text from the
        // same starting point and not from the last result.
        mark.textStyle = origin.textStyle.value_or(AnnotationTextStyle());
        writeBack(index, mark);
        mark = mark.fittingText(std::nullopt, after.width());
        writeBack(index, mark);
    }
    if (snap && m_guideIndex) {
        // The guides are looked up again for the box as stored, because fitting the text may have
        // changed it after the snap; the earlier lines could then miss its edges.
        const QRectF stored = spanned(mark.start, mark.end);
        m_guideLines = m_guideIndex->matching(cornerOf(stored, corner), stored, axes);
    }
    update();
}

void EditorCanvas::dragMove(qsizetype index, const QPointF& q, bool freehand)
{
    // Moves the copy from the press by the whole offset. As q is clamped, the mark stops following
    // once the pointer leaves the picture.
    Annotation moved = m_movingOrigin->translated(q.x() - m_anchor->x(), q.y() - m_anchor->y());
    if (m_doc->snapToGuides() && !freehand) {
        if (const std::optional<QRectF> bounds = moved.selectionBounds()) {
            const AnnotationGuideIndex::Result result = indexForGuides(m_movingOrigin->id).moving(*bounds, m_imageScale);
            // The result is the snapped top left of the bounds, so the mark is moved by the
            // difference: bounds at 103 with a result of 100 shift it by -3.
            moved = moved.translated(result.point.x() - bounds->left(), result.point.y() - bounds->top());
            m_guideLines = result.guides;
        }
    }
    writeBack(index, moved);
    update();
}

void EditorCanvas::release(const QPointF& position, Qt::KeyboardModifiers modifiers)
{
    // One last drag brings an existing mark to where the button came up, with the keys held now.
    // It runs only when the document still has the step open.
    if (m_gestureCheckpoint && m_doc && m_doc->hasAnnotationGesture()) drag(position, modifiers);
    // Does the same for a draft and returns at once without one. It may also clear the draft, for
    // instance after a change of tool, and then nothing is added below.
    if (m_doc) updateDraft(point(position, true), modifiers & Qt::ShiftModifier, dragOption(modifiers));
    if (m_doc && !m_doc->processingPixels() && m_draft) {
        EditorDocument& doc = *m_doc;
        const Annotation draft = *m_draft;
        if (draft.tool == EditTool::erase) {
            // The document's pixel task reports its own progress; nothing waits here.
            doc.erase(spanned(draft.start, draft.end));
        } else {
            // These count even after a mere click, as with a number placed by a single press.
            const bool always = draft.highlightRects || draft.tool == EditTool::text || draft.tool == EditTool::pen || draft.tool == EditTool::number;
            // Other marks need more than 2 image pixels from start to end: an offset of (1, 1) is
            // 1.41 long and is dropped, (3, 4) is 5 long and is added.
            if (always || QLineF(draft.start, draft.end).length() > smallestMark) {
                doc.add(draft);
                // The hint is about the middle handle, which a drawing tool does not need; hence
                // the change to the select tool.
                if (draft.tool == EditTool::arrow && draft.arrowControl) {
                    doc.setTool(EditTool::select);
                    doc.setInfo(bendHint());
                }
            }
        }
    }
    // Closed after the last drag, so the final position belongs to the same undo step as the rest.
    if (m_doc && m_doc->hasAnnotationGesture()) m_doc->finishAnnotationGesture(false);
    clearGesture();
    update();
    // Comes last, since the release may have changed the tool, the selection or the crop under a
    // resting pointer.
    refreshCursor();
}

} // namespace vesk
