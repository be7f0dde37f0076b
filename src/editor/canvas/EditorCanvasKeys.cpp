// Keys, hover and modifier changes of EditorCanvas.
#include "editor/canvas/EditorCanvas.h"

#include "editor/document/EditorDocument.h"

#include <QKeyEvent>

namespace vesk {

namespace {

bool isModifierKey(int key)
{
    // AltGr counts as a modifier key too, so it never reaches handleKey, though modifiersAfter has
    // no flag for it.
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta || key == Qt::Key_AltGr;
}

// The modifiers after a modifier key went down or up: X11 reports them as they were before the key.
Qt::KeyboardModifiers modifiersAfter(const QKeyEvent& event)
{
    Qt::KeyboardModifier changed = Qt::NoModifier;
    switch (event.key()) {
    case Qt::Key_Shift: changed = Qt::ShiftModifier; break;
    case Qt::Key_Control: changed = Qt::ControlModifier; break;
    case Qt::Key_Alt: changed = Qt::AltModifier; break;
    case Qt::Key_Meta: changed = Qt::MetaModifier; break;
    // AltGr ends up here and keeps the modifiers as the event reports them.
    default: return event.modifiers();
    }
    Qt::KeyboardModifiers modifiers = event.modifiers();
    // Pressing Shift alone may arrive with no modifiers and yields Shift; releasing it may arrive
    // with Shift still set and yields none. Where the event is already right, setting the flag
    // again changes nothing.
    modifiers.setFlag(changed, event.type() == QEvent::KeyPress);
    return modifiers;
}

} // namespace

void EditorCanvas::keyPressEvent(QKeyEvent* event)
{
    if (isModifierKey(event->key())) {
        modifiersChanged(modifiersAfter(*event));
        return QWidget::keyPressEvent(event);
    }
    // An unhandled key goes to QWidget, which ignores it so that the parent gets its turn.
    if (handleKey(event)) event->accept();
    else QWidget::keyPressEvent(event);
}

void EditorCanvas::keyReleaseEvent(QKeyEvent* event)
{
    if (isModifierKey(event->key())) modifiersChanged(modifiersAfter(*event));
    QWidget::keyReleaseEvent(event);
}

bool EditorCanvas::handleKey(QKeyEvent* event)
{
    // Without a document every key but the modifiers is swallowed.
    if (!m_doc) return true;
    EditorDocument& doc = *m_doc;
    if (doc.handleCropKey(*event, false)) {
        // The crop keys come first, even before Escape. If the key ended the crop tool, the
        // half-done crop drag is dropped with it, so no later move can carry it on.
        if (doc.tool() != EditTool::crop) {
            m_cropOrigin.reset();
            m_cropHandle.reset();
            m_anchor.reset();
        }
        update();
        return true;
    }
    const int key = event->key();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if (key == Qt::Key_Escape) {
        // The message depends on the choosing flag, so it has to come before the flag is cleared
        // below.
        if (doc.choosingMagnifierSource()) doc.setInfo(QStringLiteral("Source selection cancelled."));
        doc.finishAnnotationGesture(true);
        doc.cancelPixelOperation();
        doc.setRegionSelection(std::nullopt);
        doc.setChoosingMagnifierSource(false);
        clearGesture();
        update();
        return true;
    }
    // Stands after Escape, which must still be able to cancel a running pixel operation; other
    // keys are swallowed until it ends.
    if (doc.processingPixels()) return true;

    // The names follow macOS, where Qt reports Command as ControlModifier and Control as
    // MetaModifier. Elsewhere `command` is the Ctrl key.
    const bool command = modifiers & Qt::ControlModifier;
    const bool control = modifiers & Qt::MetaModifier;
    const bool option = modifiers & Qt::AltModifier;
    if (key == Qt::Key_G && !command && !control && !option) {
        doc.setSnapToGuides(!doc.snapToGuides());
        // Repeats the last drag step where the pointer is, so a gesture under way shows the new
        // snapping without a mouse move. It works on a copy, as drag may replace m_lastDragEvent.
        if (const std::optional<DragEvent> last = m_lastDragEvent) drag(last->position, last->modifiers);
        update();
        return true;
    }
    const bool arrowKey = key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
    if (arrowKey && !command) {
        // With nothing selected the arrow keys fall through and are left to the parent.
        if (const std::optional<Annotation> selected = doc.selectedAnnotation()) {
            // Shift+Left gives dx -10 and dy 0; plain Up gives dy -1, since y grows downwards.
            const double step = modifiers & Qt::ShiftModifier ? 10 : 1;
            const double dx = key == Qt::Key_Left ? -step : key == Qt::Key_Right ? step : 0;
            const double dy = key == Qt::Key_Up ? -step : key == Qt::Key_Down ? step : 0;
            // Alt bends arrows only; other annotations are nudged with or without it.
            if (selected->tool == EditTool::arrow && option) doc.bendSelectedArrow(dx, dy);
            else doc.nudgeSelected(dx, dy);
            return true;
        }
    }
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && doc.regionSelection()) {
        doc.crop(doc.regionSelection()->bounds);
        return true;
    }
    if (key == Qt::Key_Backspace || key == Qt::Key_Delete) {
        doc.deleteSelected();
        return true;
    }
    // Shift is not ruled out, so Shift plus a letter picks the tool as well. Qt's codes for A to Z
    // equal the character codes, which lets QChar turn the key into its letter. G was taken above
    // and never gets here.
    if (!command && !control && !option && key >= Qt::Key_A && key <= Qt::Key_Z) {
        const QString letter = QString(QChar(key)).toLower();
        for (const EditTool tool : EditTools::allCases()) {
            if (EditTools::shortcut(tool) == letter) {
                doc.selectTool(tool);
                refreshCursor();
                return true;
            }
        }
    }
    return false;
}

void EditorCanvas::hover(const QPointF& position, Qt::KeyboardModifiers modifiers)
{
    applyCursor(position);
    const bool active = m_doc && m_doc->tool() == EditTool::highlight && m_doc->smartHighlightEnabled() && !(modifiers & Qt::AltModifier);
    if (active) {
        const QPointF p = point(position, false);
        // Repaints only when the image point really changed.
        if (m_hoverPoint == p) return;
        m_hoverPoint = p;
        update();
    } else if (m_hoverPoint) {
        m_hoverPoint.reset();
        update();
    }
}

void EditorCanvas::leaveEvent(QEvent* event)
{
    if (m_hoverPoint) {
        m_hoverPoint.reset();
        update();
    }
    QWidget::leaveEvent(event);
}

void EditorCanvas::modifiersChanged(Qt::KeyboardModifiers modifiers)
{
    // Alt hides the hover point at once; after its release the point returns with a later hover,
    // not from here.
    if ((modifiers & Qt::AltModifier) && m_hoverPoint) {
        m_hoverPoint.reset();
        update();
    }
    // Shift and Alt take effect at once, where the pointer rests.
    if (guideGestureCanSnap() && m_anchor && m_lastDragEvent) drag(m_lastDragEvent->position, modifiers);
}

} // namespace vesk
