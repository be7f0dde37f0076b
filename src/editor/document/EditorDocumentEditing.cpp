// The editing operations of EditorDocument: adding, selecting, moving, bending, duplicating, deleting and
// restyling marks.
#include "editor/document/AnnotationStrokes.h"
#include "editor/document/EditorDocument.h"
#include "editor/document/EditorGeometry.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace vesk {

namespace {

// The offset of a duplicate along one axis: 16 pixels forwards or backwards while the copy stays inside
// the image, centred when the mark is wider than the image, else as far inside as it can get.
double duplicateOffset(double min, double max, double edge)
{
    // With an edge of 100, a mark from 10 to 50 moves by 16 to 26–66.
    if (max + 16 <= edge && min + 16 >= 0) return 16;
    // With the same edge, a mark from 40 to 95 would end at 111, so it moves back to 24–79.
    if (min - 16 >= 0 && max - 16 <= edge) return -16;
    // A mark from -20 to 140 has its centre at 60, so the offset is -10 and the copy is centred on
    // 50.
    if (max - min > edge) return edge / 2 - (min + max) / 2;
    // A mark from 5 to 95 has room for neither step: the smaller of 16 and 5 moves it flush with
    // the far edge. One from -30 to 50 moves by 30, which brings its near side to 0.
    return std::fmin(std::fmax(-min, 16), edge - max);
}

} // namespace

// Gives the first mark with this id, or -1. The result goes stale as soon as the list changes
// order or length, so callers look it up right before use.
qsizetype EditorDocument::indexOf(const QUuid& id) const
{
    for (qsizetype i = 0; i < m_annotations.size(); ++i) {
        if (m_annotations[i].id == id) return i;
    }
    return -1;
}

// Swaps one mark in a copy of the list and passes the whole list through setAnnotations(). The
// index must be valid, and no undo step is recorded here: callers call checkpoint() first where
// they want one.
void EditorDocument::replaceAnnotation(qsizetype index, const Annotation& annotation)
{
    QList<Annotation> marks = m_annotations;
    marks[index] = annotation;
    setAnnotations(marks);
}

// Returns a copy, so changes to it take effect only through replaceAnnotation(). It is empty while
// a tool other than select is active, even if m_selectedID is set, and also when the id is no
// longer in the list.
std::optional<Annotation> EditorDocument::selectedAnnotation() const
{
    if (m_tool != EditTool::select || !m_selectedID) return std::nullopt;
    const qsizetype index = indexOf(*m_selectedID);
    if (index < 0) return std::nullopt;
    return m_annotations[index];
}

std::optional<Annotation> EditorDocument::selectedMagnifier() const
{
    auto selected = selectedAnnotation();
    if (selected && selected->tool == EditTool::magnify) return selected;
    return std::nullopt;
}

std::optional<Annotation> EditorDocument::selectedOverlay() const
{
    auto selected = selectedAnnotation();
    if (selected && selected->tool == EditTool::image && selected->overlay) return selected;
    return std::nullopt;
}

std::optional<Annotation> EditorDocument::selectedResizable() const
{
    static const QList<EditTool> resizable{EditTool::image,     EditTool::magnify,   EditTool::rectangle,
                                           EditTool::ellipse,   EditTool::text,      EditTool::highlight,
                                           EditTool::spotlight, EditTool::redact,    EditTool::pixelate};
    auto selected = selectedAnnotation();
    if (!selected || !resizable.contains(selected->tool)) return std::nullopt;
    const QRectF box = selected->box();
    // Written as negated comparisons so that a NaN side is refused as well.
    // resizeSelectedResizable() relies on this when it divides by the box width.
    if (!(box.width() > 0) || !(box.height() > 0)) return std::nullopt;
    return selected;
}

bool EditorDocument::canDuplicateAnnotation() const
{
    return selectedAnnotation() && !m_processingPixels && !m_annotationGesture;
}

void EditorDocument::add(Annotation annotation)
{
    // The source must be fixed while the box is still where it was drawn; afterwards the callout
    // can move away from it.
    if (annotation.tool == EditTool::magnify && !annotation.magnifierSource) annotation.magnifierSource = annotation.box().center();
    // The undo step has to be taken before the list changes, or undo would bring back a state that
    // already holds the new mark.
    checkpoint();
    QList<Annotation> marks = m_annotations;
    marks.append(annotation);
    setAnnotations(marks);
    setSelectedID(annotation.id);
    setChoosingMagnifierSource(false);
    if (annotation.tool == EditTool::magnify) {
        // selectedAnnotation() reports a mark only under the select tool, so the switch lets the
        // new callout be moved or given another source at once.
        setTool(EditTool::select);
        setInfo(QStringLiteral("Drag the callout to move it; the source stays in place. Resize from a corner. Alt-click to choose another detail."));
    }
}

// A zero or non-finite offset is turned away before checkpoint(), so a nudge that moves nothing
// leaves no undo step.
void EditorDocument::nudgeSelected(double dx, double dy)
{
    if (m_processingPixels || !std::isfinite(dx) || !std::isfinite(dy) || (dx == 0 && dy == 0)) return;
    const auto selected = selectedAnnotation();
    if (!selected) return;
    const qsizetype index = indexOf(selected->id);
    if (index < 0) return;
    checkpoint();
    replaceAnnotation(index, selected->translated(dx, dy));
}

// Goes by m_selectedID itself and not selectedAnnotation(), so it also deletes while another tool
// is active.
void EditorDocument::deleteSelected()
{
    if (!m_selectedID) return;
    checkpoint();
    const QUuid id = *m_selectedID;
    QList<Annotation> marks = m_annotations;
    marks.removeIf([&id](const Annotation& mark) { return mark.id == id; });
    setAnnotations(marks);
    setSelectedID(std::nullopt);
    setChoosingMagnifierSource(false);
}

// Drops the selection before the tool changes and replaces the info text with the tool's hint. A
// caller with a message of its own must set it afterwards.
void EditorDocument::selectTool(EditTool tool)
{
    setSelectedID(std::nullopt);
    setChoosingMagnifierSource(false);
    setTool(tool);
    setInfo(EditTools::hint(tool));
    // An existing crop selection is kept; a fitted one is made only when there is none.
    if (tool == EditTool::crop && !m_cropSelection) setCropSelection(fittedCrop());
}

// Serves both new and existing text boxes: an id not found in the list means the mark is new.
// Blank text changes nothing, so emptying a box does not delete it.
void EditorDocument::updateText(const QString& text, const Annotation& annotation)
{
    if (text.trimmed().isEmpty()) return;
    Annotation mark = annotation;
    // Longer text would make a project that cannot be read back; a cut never splits a surrogate pair.
    qsizetype kept = std::min(text.size(), Annotation::maximumTextLength);
    // If the limit fell between the halves of a pair at positions 9 and 10, the character at 10 is
    // the low half and the cut moves back to 9. The size test comes first because at() needs an
    // index inside the text.
    if (kept < text.size() && text.at(kept).isLowSurrogate()) --kept;
    mark.text = text.left(kept);
    const qsizetype index = indexOf(annotation.id);
    if (index < 0) {
        // add() takes its own undo step, so this branch must not take a second one.
        add(mark);
    } else {
        const Annotation& stored = m_annotations[index];
        // A mark equal in these four values returns before checkpoint(), so closing an untouched
        // text leaves the undo history as it was.
        if (stored.text == mark.text && stored.textStyle == mark.textStyle && stored.width == mark.width && stored.ink == mark.ink) return;
        checkpoint();
        replaceAnnotation(index, mark);
    }
    setTool(EditTool::select);
    setSelectedID(mark.id);
    setChoosingMagnifierSource(false);
    setInfo(kept < text.size() ? QStringLiteral("A text box holds at most %1 characters: the rest was left out. Double-click text to edit.")
                                     .arg(QLocale(QLocale::English).toString(Annotation::maximumTextLength))
                               : QStringLiteral("Double-click text to edit."));
}

// Bends or straightens the selected arrow if it differs, then stores the choice as the setting in
// either case. An arrow is curved exactly when arrowControl holds a value.
void EditorDocument::changeArrowCurve(bool curved)
{
    if (m_processingPixels || m_annotationGesture) return;
    const auto selected = selectedAnnotation();
    if (selected && selected->tool == EditTool::arrow && curved != selected->arrowControl.has_value()) {
        const qsizetype index = indexOf(selected->id);
        if (index >= 0) {
            checkpoint();
            Annotation arrow = *selected;
            if (curved) {
                arrow.arrowControl = AnnotationStrokes::defaultControl(arrow.start, arrow.end, imageRect());
            } else {
                arrow.arrowControl.reset();
            }
            replaceAnnotation(index, arrow);
            setInfo(curved ? QStringLiteral("Drag the middle handle to bend. Alt–arrow keys adjust the bend.") : QStringLiteral("Straightened arrow."));
        }
    }
    setCurvedArrow(curved);
}

// Moves the bend handle by the given offset and works back to the control point that puts the
// curve there.
void EditorDocument::bendSelectedArrow(double dx, double dy)
{
    if (m_processingPixels || m_annotationGesture || !std::isfinite(dx) || !std::isfinite(dy) || (dx == 0 && dy == 0)) return;
    const auto selected = selectedAnnotation();
    if (!selected || selected->tool != EditTool::arrow) return;
    const qsizetype index = indexOf(selected->id);
    if (index < 0) return;
    const QPointF handle = AnnotationStrokes::bendHandle(*selected);
    const QPointF target(std::clamp(handle.x() + dx, 0.0, double(m_base.width())), std::clamp(handle.y() + dy, 0.0, double(m_base.height())));
    // A handle already at the image border is clamped back onto itself; returning here avoids an
    // empty undo step.
    if (EditorGeometry::same(target, handle)) return;
    checkpoint();
    Annotation arrow = *selected;
    // The middle of a quadratic curve is (start + 2 × control + end) / 4, solved here for the
    // control. For an arrow from (0, 0) to (100, 0) with its handle at (50, 20), that is (100, 40)
    // minus (50, 0), or (50, 40).
    arrow.arrowControl = 2 * target - (arrow.start + arrow.end) / 2;
    replaceAnnotation(index, arrow);
    setInfo(QStringLiteral("Adjusted arrow bend · Shift for 10 px · Straighten from the Curve control."));
}

// Returns true only when a copy was added. Each refusal comes before checkpoint(), so a failed
// duplicate leaves neither a mark nor an undo step.
bool EditorDocument::duplicateSelected()
{
    const auto selected = selectedAnnotation();
    if (!canDuplicateAnnotation() || !selected) return false;
    if (selected->overlay) {
        const OverlayAsset& asset = *selected->overlay;
        if (!overlayBudgetAllows(asset.png.size(), double(std::max<qint64>(asset.width, 0)) * double(std::max<qint64>(asset.height, 0)))) {
            setInfo(QStringLiteral("This screenshot already contains too many embedded images. Remove an overlay before duplicating it."));
            return false;
        }
    }
    const auto bounds = selected->selectionBounds();
    if (!bounds || !EditorGeometry::finite(*bounds)) return false;
    // The axes are worked out separately, so a copy near the bottom edge can go 16 right and 16
    // up.
    const double dx = duplicateOffset(bounds->left(), bounds->x() + bounds->width(), m_base.width());
    const double dy = duplicateOffset(bounds->top(), bounds->y() + bounds->height(), m_base.height());
    Annotation copy = selected->translated(dx, dy);
    // Lookup and deletion go by id; with a shared one, deleting the copy would take the original
    // too.
    copy.id = QUuid::createUuid();
    checkpoint();
    QList<Annotation> marks = m_annotations;
    marks.append(copy);
    setAnnotations(marks);
    setSelectedID(copy.id);
    setChoosingMagnifierSource(false);
    setInfo(QStringLiteral("Duplicated %1 · Drag or use arrow keys to place it.").arg(EditTools::label(selected->tool).toLower()));
    return true;
}

// An empty argument leaves that property alone. The values go to the selected mark first and then
// become the settings. With recordUndo false the change is made without an undo step of its own.
void EditorDocument::changeStyle(std::optional<Ink> ink, std::optional<double> width, std::optional<bool> filled, bool recordUndo)
{
    if (width) {
        // Tested before the clamp, because NaN passes through std::clamp unchanged.
        if (!std::isfinite(*width)) return;
        width = std::clamp(*width, 1.0, 40.0);
    }
    const auto selected = selectedAnnotation();
    if (selected) {
        const qsizetype index = indexOf(selected->id);
        if (index >= 0) {
            const bool changes = (ink && !(*ink == selected->ink)) || (width && *width != selected->width)
                || (filled && selected->filled != filled);
            if (!changes) return;
            if (recordUndo) checkpoint();
            Annotation mark = *selected;
            if (ink) mark.ink = *ink;
            if (width) {
                mark.width = *width;
                // For text the width sets the letter size, so the box has to be fitted again after
                // it changes.
                if (mark.tool == EditTool::text) mark = mark.fittingText(std::nullopt, std::nullopt);
            }
            if (filled && (mark.tool == EditTool::rectangle || mark.tool == EditTool::ellipse)) mark.filled = filled;
            replaceAnnotation(index, mark);
            setInfo(QStringLiteral("Updated %1.").arg(EditTools::label(mark.tool).toLower()));
        }
    }
    if (ink) setInk(*ink);
    if (width) {
        const auto current = selectedAnnotation();
        // The selected mark decides which setting the width belongs to; with none selected, the
        // active tool does.
        const EditTool deciding = current ? current->tool : m_tool;
        if (deciding == EditTool::text) {
            // The text size is five times the width but at least 18: width 3 gives 18 and not 15,
            // while width 8 gives 40.
            setTextSize(std::fmax(*width * 5, 18));
        } else {
            setLineWidth(*width);
        }
    }
    if (filled) setShapeFilled(*filled);
}

// An arrow without a stored style counts as open, so choosing open for it records no undo step.
// The style becomes the setting even when no arrow is selected.
void EditorDocument::changeArrowStyle(ArrowStyle style)
{
    const auto selected = selectedAnnotation();
    if (selected && selected->tool == EditTool::arrow && selected->arrowStyle.value_or(ArrowStyle::open) != style) {
        const qsizetype index = indexOf(selected->id);
        if (index >= 0) {
            checkpoint();
            Annotation arrow = *selected;
            arrow.arrowStyle = style;
            replaceAnnotation(index, arrow);
            setInfo(QStringLiteral("Updated arrow style."));
        }
    }
    setArrowStyle(style);
}

// Changes only the flag on the stroke and leaves its points alone, which is why switching it off
// brings back the drawn line. A missing flag counts as not smoothed.
void EditorDocument::changePenSmoothing(bool smoothed)
{
    const auto selected = selectedAnnotation();
    if (selected && selected->tool == EditTool::pen && selected->smoothed.value_or(false) != smoothed) {
        const qsizetype index = indexOf(selected->id);
        if (index >= 0) {
            checkpoint();
            Annotation stroke = *selected;
            stroke.smoothed = smoothed;
            replaceAnnotation(index, stroke);
            setInfo(smoothed ? QStringLiteral("Smoothed pen stroke.") : QStringLiteral("Restored original pen stroke."));
        }
    }
    setSmoothPen(smoothed);
}

} // namespace vesk
