// Image overlays of EditorDocument: importing a picture from a file, the clipboard or a drop, the budget of
// embedded pictures, and the opacity, size and stacking order of the selected box.
#include "editor/document/EditorDocument.h"

#include "editor/document/EditorGeometry.h"
#include "editor/tools/OverlayGeometry.h"
#include "editor/tools/OverlayImages.h"
#include "library/VeskError.h"
#include "platform/FilePanels.h"
#include "platform/Platform.h"

#include <QMimeData>

#include <algorithm>
#include <cmath>

namespace vesk {

namespace {

// 64 MiB, counted over the PNG data of all overlays in the document together.
constexpr qint64 overlayByteLimit = 67'108'864;
// Also a total for the document: two overlays of 4000 × 4000 use it up exactly.
constexpr double overlayPixelLimit = 32'000'000;

} // namespace

// Adds up the overlays already placed and tests whether the extra one still fits; reaching a limit
// exactly is allowed. A duplicate counts in full, even though it shows the same picture.
bool EditorDocument::overlayBudgetAllows(qint64 extraBytes, double extraPixels) const
{
    qint64 bytes = 0;
    double pixels = 0;
    for (const Annotation& mark : m_annotations) {
        if (!mark.overlay) continue;
        bytes += mark.overlay->png.size();
        // Multiplied as doubles so that large sizes cannot overflow an integer. A negative side
        // counts as zero and so cannot free up budget.
        pixels += double(std::max<qint64>(mark.overlay->width, 0)) * double(std::max<qint64>(mark.overlay->height, 0));
    }
    // Compares with what is left of the limit, so a huge extra size is never added to the running
    // total.
    return extraBytes <= overlayByteLimit - bytes && extraPixels <= overlayPixelLimit - pixels;
}

void EditorDocument::chooseOverlay()
{
    if (m_processingPixels) return;
    const QStringList chosen = Platform::filePanels().chooseFiles(
        FilePanels::OpenRequest::picture(QStringLiteral("Add image"), QStringLiteral("Place an editable image on this screenshot.")));
    if (chosen.isEmpty()) return;
    importOverlay(QUrl::fromLocalFile(chosen.first()), std::nullopt);
}

// A null pasteboard and one without a usable image end the same way, with a hint and no change.
void EditorDocument::pasteOverlay(const QMimeData* pasteboard, std::optional<QPointF> center)
{
    if (m_processingPixels) return;
    const std::optional<OverlayInput> input = pasteboard ? OverlayImages::pasteboardInput(*pasteboard) : std::nullopt;
    if (!input) {
        setInfo(QStringLiteral("Copy or drop one image to add it as an overlay."));
        return;
    }
    importOverlay(*input, center);
}

// Prepares the picture on the worker through processPixels(). The operation ignores the flattened
// image it is given, and its result comes back through applyPixelResult() to addOverlay().
QCoro::Task<> EditorDocument::importOverlay(OverlayInput input, std::optional<QPointF> center)
{
    // The input moves into the operation, which therefore owns it for as long as the worker runs.
    PixelOperation operation = [input = std::move(input), center](const QImage&, const std::function<bool()>& cancelled) -> PixelResult {
        return OverlayReady{OverlayImages::prepare(input, cancelled), center};
    };
    co_await processPixels(QStringLiteral("Adding image overlay…"), std::move(operation));
}

// Throws when the budget is exceeded, before anything in the document has changed; processPixels()
// catches this and shows the text. The check sits here because the final size is known only after
// preparation.
void EditorDocument::addOverlay(const PreparedOverlay& prepared, std::optional<QPointF> center)
{
    const OverlayAsset& asset = prepared.asset;
    if (!overlayBudgetAllows(asset.png.size(), double(prepared.image.width()) * double(prepared.image.height()))) {
        throw VeskError(QStringLiteral("This screenshot already contains too many embedded images. Remove an overlay before adding another."));
    }
    const QRectF place = OverlayGeometry::initialRect(QSizeF(asset.width, asset.height), QSizeF(m_base.width(), m_base.height()), center);
    // The decoded picture goes into the cache before add() changes the list, so it is there by the
    // time the new mark is first seen.
    m_overlayCache.insert(asset.id, prepared.image);
    Annotation mark;
    mark.id = QUuid::createUuid();
    mark.tool = EditTool::image;
    mark.start = place.topLeft();
    mark.end = QPointF(place.x() + place.width(), place.y() + place.height());
    mark.ink = Ink{1.0, 0.31, 0.28, 1.0};
    mark.width = 5;
    mark.number = 1;
    mark.overlay = asset;
    mark.opacity = 1.0;
    add(mark);
    setTool(EditTool::select);
    setInfo(prepared.resized
                ? QStringLiteral("Image added at %1 × %2 px to keep editing responsive. Drag to move; use corners to resize.").arg(asset.width).arg(asset.height)
                : QStringLiteral("Image added. Drag to move, use corners to resize, or adjust opacity to compare."));
}

// Clamps to 0–1 and compares with the effective opacity, so setting the value already shown
// records nothing. With recordUndo false, the caller answers for the undo step.
void EditorDocument::setOverlayOpacity(double opacity, bool recordUndo)
{
    if (!std::isfinite(opacity)) return;
    const std::optional<Annotation> overlay = selectedOverlay();
    if (!overlay) return;
    const qsizetype index = indexOf(overlay->id);
    if (index < 0) return;
    const double value = std::clamp(opacity, 0.0, 1.0);
    if (value == overlay->effectiveOpacity()) return;
    if (recordUndo) checkpoint();
    Annotation changed = m_annotations[index];
    changed.opacity = value;
    replaceAnnotation(index, changed);
}

// Sets the width and keeps the proportions: a 400 × 300 box set to 200 becomes 200 × 150. The top
// left corner stays in place for marks other than text.
void EditorDocument::resizeSelectedResizable(double width)
{
    if (!std::isfinite(width) || width < 1 || width > 32000) return;
    const std::optional<Annotation> selected = selectedResizable();
    if (!selected) return;
    const qsizetype index = indexOf(selected->id);
    if (index < 0) return;
    const QRectF r = selected->box();
    const double height = width * r.height() / r.width();
    // The height has to meet the same limits as the width: a 100 × 1000 box set to 5000 would be
    // 50000 high and is refused. The negated form also turns away NaN.
    if (!(height >= 1 && height <= 32000)) return;
    Annotation changed = *selected;
    if (changed.tool == EditTool::text) {
        if (!changed.textStyle) changed.textStyle = AnnotationTextStyle();
        // Only the width is passed on for text, so its height comes from the fitting and not from
        // the proportion above.
        changed = changed.fittingText(std::nullopt, width);
        if (EditorGeometry::same(changed.box(), r)) return;
    } else {
        changed.start = r.topLeft();
        changed.end = QPointF(r.x() + width, r.y() + height);
        // An unchanged box records no undo step, which would otherwise stale a running pixel task.
        if (EditorGeometry::same(changed.box(), r)) return;
    }
    checkpoint();
    replaceAnnotation(index, changed);
}

void EditorDocument::orderSelectedOverlay(bool front)
{
    const std::optional<Annotation> overlay = selectedOverlay();
    if (!overlay) return;
    const qsizetype index = indexOf(overlay->id);
    if (index < 0) return;
    // The end of the list is the front and index 0 the back. An overlay already there returns
    // before checkpoint(), without an undo step.
    if ((front && index == m_annotations.size() - 1) || (!front && index == 0)) return;
    checkpoint();
    QList<Annotation> marks = m_annotations;
    const Annotation moved = marks.takeAt(index);
    setAnnotations(marks);
    if (front) marks.append(moved);
    else marks.prepend(moved);
    setAnnotations(marks);
}

// Throws when no overlay is selected, so a caller must be ready for VeskError. Each snapshot gets
// a new id, even if nothing has changed since the last one.
ComparisonSnapshot EditorDocument::comparisonSnapshot() const
{
    const std::optional<Annotation> overlay = selectedOverlay();
    if (!overlay) throw VeskError(QStringLiteral("Add and select an image overlay to compare it with your screenshot."));
    return ComparisonSnapshot{QUuid::createUuid(), m_base, m_annotations, overlay->id,
                              CapturePresentation{m_background, m_padding, m_radius, m_shadow, m_customBackground}};
}

} // namespace vesk
