/*
 * Maps between view points and image pixels, keeps the guide index of a drag together with the
 * document state it was built for, and picks the cursor for a position. The mapping starts from
 * imageRect, computed anew from widget size, scale and base image at each call, so a resize or
 * zoom leaves no stale rectangle behind. A snapping gesture gets its index from indexForGuides,
 * tests it with guideStateValid before going on, and loses it through clearGuides or clearGesture.
 * Painting just opens a painter and hands over to draw.
 */
#include "editor/canvas/EditorCanvas.h"

#include "editor/document/AnnotationStrokes.h"
#include "editor/document/EditorDocument.h"

#include <QPaintEvent>
#include <QPainter>

namespace vesk {

EditorCanvas::EditorCanvas(QWidget* parent)
    : QWidget(parent)
{
    // Drops of files and pictures; the handlers decide what they take.
    setAcceptDrops(true);
    // Key events reach a widget only while it has the focus; this policy lets both Tab and a click
    // give it.
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking Qt sends moves only while a button is held, and the hover branch of
    // mouseMoveEvent would never run.
    setMouseTracking(true);
    // The press merely emits the request; this connection is what opens the inline editor, already
    // within the emit, as sender and receiver are the same object.
    connect(this, &EditorCanvas::textEditRequested, this, &EditorCanvas::beginText);
}

EditorCanvas::~EditorCanvas() = default;

void EditorCanvas::setDoc(std::shared_ptr<EditorDocument> doc)
{
    m_doc = std::move(doc);
}

QRectF EditorCanvas::imageRect() const
{
    // The empty rectangle contains no point, so without a document no press counts as on the
    // picture.
    if (!m_doc) return QRectF();
    const double width = m_imageScale * m_doc->base().width();
    const double height = m_imageScale * m_doc->base().height();
    // A 400 pixel wide image at scale 2 in a 1000 point view is 800 wide and starts at 100; at
    // scale 3 it is 1200 wide and starts at -100.
    return QRectF((this->width() - width) * 0.5, (this->height() - height) * 0.5, width, height);
}

QPointF EditorCanvas::point(const QPointF& position, bool clamped) const
{
    // The inverse of viewPoint: with the image starting at 100 and scale 2, view position 300 is
    // image pixel 100.
    const QRectF rect = imageRect();
    double x = (position.x() - rect.left()) / m_imageScale;
    double y = (position.y() - rect.top()) / m_imageScale;
    if (!clamped) return QPointF(x, y);
    const double width = m_doc ? m_doc->base().width() : 1;
    const double height = m_doc ? m_doc->base().height() : 1;
    // Written as a negated test so that a NaN, which fails every comparison, ends up as 0 as well.
    if (!(x > 0)) x = 0;
    if (x > width) x = width;
    if (!(y > 0)) y = 0;
    if (y > height) y = height;
    return QPointF(x, y);
}

QPointF EditorCanvas::viewPoint(const QPointF& point) const
{
    return imageRect().topLeft() + point * m_imageScale;
}

QRectF EditorCanvas::viewRect(const QRectF& rect) const
{
    const QRectF image = imageRect();
    return QRectF(image.left() + rect.left() * m_imageScale, image.top() + rect.top() * m_imageScale, rect.width() * m_imageScale,
                  rect.height() * m_imageScale);
}

const AnnotationGuideIndex& EditorCanvas::indexForGuides(const std::optional<QUuid>& excluding)
{
    // An index that exists is returned as it is, whatever id is passed now. A new gesture
    // therefore has to call clearGuides first, or it would snap with the exclusion and the marks
    // of the one before.
    if (m_guideIndex) return *m_guideIndex;
    if (m_doc) {
        m_guideIndex.emplace(QRectF(0, 0, m_doc->base().width(), m_doc->base().height()), m_doc->annotations(), excluding);
        // Taken together with the marks in the index; guideStateValid compares these three values
        // to tell whether the document has moved on since.
        m_guideRevision = m_doc->revision();
        m_guideTool = m_doc->tool();
        m_guideSelection = m_doc->selectedID();
    } else {
        m_guideIndex.emplace(QRectF(), QList<Annotation>(), excluding);
        m_guideRevision.reset();
        m_guideTool.reset();
        m_guideSelection.reset();
    }
    return *m_guideIndex;
}

bool EditorCanvas::guideStateValid() const
{
    if (!m_doc || !m_guideIndex) return false;
    if (m_doc->processingPixels()) return false;
    if (!m_guideRevision || *m_guideRevision != m_doc->revision()) return false;
    if (!m_guideTool || *m_guideTool != m_doc->tool()) return false;
    // With a drawing tool the selection has no part in the gesture, so a change of it does not
    // make the index stale.
    if (m_doc->tool() != EditTool::select) return true;
    return m_guideSelection == m_doc->selectedID();
}

void EditorCanvas::clearGuides()
{
    m_guideIndex.reset();
    m_guideRevision.reset();
    m_guideTool.reset();
    m_guideSelection.reset();
    m_guideLines.clear();
    m_lastDragEvent.reset();
}

void EditorCanvas::clearGesture()
{
    // m_movingStart may keep its old value: it is read only along with m_endpointOrigin, and
    // pressOnHandles sets the two together.
    clearGuides();
    m_highlightGesture.reset();
    m_hoverPoint.reset();
    m_draft.reset();
    m_anchor.reset();
    m_movingOrigin.reset();
    m_resizingOrigin.reset();
    m_resizingCorner.reset();
    m_endpointOrigin.reset();
    m_bendingOrigin.reset();
    m_cropOrigin.reset();
    m_cropHandle.reset();
    m_gestureCheckpoint = false;
}

bool EditorCanvas::guideGestureCanSnap() const
{
    if (m_movingOrigin || m_resizingOrigin) return true;
    if (m_endpointOrigin && m_endpointOrigin->tool != EditTool::ruler) return true;
    if (m_draft) {
        // The same tools as in the list of updateDraft. The two have to change together, or this
        // answer would no longer match what the drag does.
        static const QList<EditTool> snapping{EditTool::magnify,   EditTool::arrow,     EditTool::line,
                                              EditTool::rectangle, EditTool::ellipse,   EditTool::highlight,
                                              EditTool::spotlight, EditTool::redact,    EditTool::pixelate};
        return snapping.contains(m_draft->tool);
    }
    return false;
}

std::optional<Qt::CursorShape> EditorCanvas::cursorAt(const QPointF& position) const
{
    if (!m_doc) return std::nullopt;
    // Regions in declaration order; the last one containing the position wins.
    std::optional<Qt::CursorShape> shape;
    // Later calls overwrite earlier ones, so the order below is the priority: picture, then bend
    // handle or crop area, then the crop handles lying over that area.
    const auto declare = [&](const QRectF& region, Qt::CursorShape cursor) {
        if (region.contains(position)) shape = cursor;
    };
    const EditTool tool = m_doc->tool();
    declare(imageRect(), tool == EditTool::select ? Qt::ArrowCursor : tool == EditTool::text ? Qt::IBeamCursor : Qt::CrossCursor);
    if (const std::optional<Annotation> selected = m_doc->selectedAnnotation(); selected && selected->tool == EditTool::arrow) {
        const QPointF handle = viewPoint(AnnotationStrokes::bendHandle(*selected));
        // Nine points to each side of the handle, the distance at which pressOnHandles takes it.
        declare(QRectF(handle.x() - 9, handle.y() - 9, 18, 18), Qt::CrossCursor);
    }
    if (tool == EditTool::crop && m_doc->cropSelection()) {
        const QRectF crop = viewRect(*m_doc->cropSelection());
        declare(crop, Qt::OpenHandCursor);
        for (const CropHandle handle : CropHandles::allCases()) {
            const QPointF at = CropHandles::point(handle, crop);
            const Qt::CursorShape cursor = handle == CropHandle::top || handle == CropHandle::bottom   ? Qt::SizeVerCursor
                                           : handle == CropHandle::left || handle == CropHandle::right ? Qt::SizeHorCursor
                                                                                                        : Qt::CrossCursor;
            declare(QRectF(at.x() - 8, at.y() - 8, 16, 16), cursor);
        }
    }
    return shape;
}

void EditorCanvas::refreshCursor()
{
    if (underMouse()) applyCursor(m_pointer);
}

void EditorCanvas::applyCursor(const QPointF& position)
{
    m_pointer = position;
    // Outside every region the arrow of the scroll view applies.
    const std::optional<Qt::CursorShape> shape = cursorAt(position);
    // An unset cursor reads as the inherited one, so an equal shape alone does not prove that this
    // widget has set its own; the attribute tells. The test spares a setCursor at every move
    // within one region.
    if (!shape) unsetCursor();
    else if (cursor().shape() != *shape || !testAttribute(Qt::WA_SetCursor)) setCursor(*shape);
}

void EditorCanvas::paintEvent(QPaintEvent*)
{
    if (!m_doc) return;
    QPainter painter(this);
    draw(painter);
}

} // namespace vesk
