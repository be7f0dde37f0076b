// The crop tool's operations of EditorDocument: its keys, aspect, typed size, nudging and applying.
#include "editor/document/EditorDocument.h"

#include "capture/CaptureSelectionGeometry.h"
#include "editor/document/EditorCropGeometry.h"
#include "editor/document/EditorGeometry.h"

#include <QKeyEvent>
#include <QRegularExpression>

namespace vesk {

// Publishes the aspect before cropRatio() is read for the refit. The current crop is the starting
// box, or the whole image when there is none yet.
void EditorDocument::setCropAspect(CropAspect aspect)
{
    publish(m_cropAspect, aspect, &EditorDocument::cropAspectChanged);
    setCropSelection(EditorCropGeometry::fitted(m_cropSelection.value_or(imageRect()), imageRect(), cropRatio()));
}

// Returns true when the key was used up here, false to leave it to the caller. Enter counts as
// used even when applyCrop() finds nothing to apply.
bool EditorDocument::handleCropKey(const QKeyEvent& event, bool editingText)
{
    if (m_tool != EditTool::crop || m_processingPixels) return false;
    if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    if (event.key() == Qt::Key_Escape) {
        // selectTool() writes the tool's hint as the info text, so the cancel message has to come
        // after it.
        selectTool(EditTool::select);
        setInfo(QStringLiteral("Crop cancelled. Your image is unchanged."));
        return true;
    }
    // Escape works while a text field has focus, but Enter and the arrows stay with the field from
    // here on.
    if (editingText) return false;
    const double step = event.modifiers() & Qt::ShiftModifier ? 10 : 1;
    switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: applyCrop(); return true;
    case Qt::Key_Left: nudgeCrop(-step, 0); return true;
    case Qt::Key_Right: nudgeCrop(step, 0); return true;
    case Qt::Key_Up: nudgeCrop(0, -step); return true;
    case Qt::Key_Down: nudgeCrop(0, step); return true;
    default: return false;
    }
}

bool EditorDocument::setCropSize(const QString& text, bool width)
{
    if (m_tool != EditTool::crop) return false;
    // Anchored at both ends, so "12px" or "1.5" never reaches toLongLong(). A number too long for
    // 64 bits passes the pattern but leaves ok false, and "-5" fails the range test.
    static const QRegularExpression wholeNumber(QStringLiteral("\\A[+-]?[0-9]+\\z"));
    const QString trimmed = text.trimmed();
    bool ok = false;
    const qlonglong value = wholeNumber.match(trimmed).hasMatch() ? trimmed.toLongLong(&ok) : 0;
    if (!ok || value < 1 || value > 32000) {
        setInfo(QStringLiteral("Enter a whole pixel size that fits inside the image."));
        return false;
    }
    const QRectF current = m_cropSelection.value_or(imageRect());
    const std::optional<double> ratio = cropRatio();
    const double v = double(value);
    // The ratio is width over height: a typed width of 1500 at ratio 1.5 gives height 1000. The
    // floor of 1 keeps a narrow result such as 1 / 3 from becoming an empty side. With no ratio
    // the other side keeps its current length.
    const QSizeF size = width ? QSizeF(v, ratio ? std::fmax(EditorGeometry::nearest(v / *ratio), 1) : current.height())
                              : QSizeF(ratio ? std::fmax(EditorGeometry::nearest(v * *ratio), 1) : current.width(), v);
    // Keeps the centre of the current crop, so a new size grows or shrinks evenly on both sides.
    const QPointF origin(current.center().x() - size.width() / 2, current.center().y() - size.height() / 2);
    const std::optional<QRectF> placed = CaptureSelectionGeometry::fixed(origin, size, imageRect(), 1);
    if (!placed) {
        setInfo(QStringLiteral("That size exceeds the image’s %1 × %2 pixels.").arg(m_base.width()).arg(m_base.height()));
        return false;
    }
    setCropSelection(placed);
    setInfo(QStringLiteral("Adjust the crop, then choose Apply. Enter applies; Escape cancels."));
    return true;
}

void EditorDocument::applyCrop()
{
    if (m_tool != EditTool::crop || !m_cropSelection) return;
    // Skips crop(), which would flatten the marks into the base and record an undo step without
    // cutting anything.
    if (EditorGeometry::same(*m_cropSelection, imageRect())) {
        selectTool(EditTool::select);
        setInfo(QStringLiteral("The full image is kept."));
        return;
    }
    crop(*m_cropSelection);
}

void EditorDocument::nudgeCrop(double dx, double dy)
{
    if (!m_cropSelection) return;
    const QRectF& r = *m_cropSelection;
    setCropSelection(CaptureSelectionGeometry::fixed(QPointF(r.x() + dx, r.y() + dy),
                                                     QSizeF(EditorGeometry::nearest(r.width()), EditorGeometry::nearest(r.height())),
                                                     imageRect(), 1));
}

} // namespace vesk
