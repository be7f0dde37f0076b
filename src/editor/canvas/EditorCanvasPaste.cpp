// Paste and drop of pictures on EditorCanvas: each becomes an image overlay of the document.
#include "editor/canvas/EditorCanvas.h"

#include "editor/document/EditorDocument.h"
#include "editor/tools/OverlayImages.h"
#include "platform/Clipboard.h"
#include "platform/Platform.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>

namespace vesk {

bool EditorCanvas::canAcceptImage(const QMimeData* data) const
{
    if (!m_doc || m_doc->processingPixels() || !data) return false;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()) return true;
    }
    return data->hasFormat(QStringLiteral("image/png")) || data->hasFormat(QStringLiteral("image/tiff"));
}

bool EditorCanvas::canPaste() const
{
    return canAcceptImage(Platform::clipboard().mimeData());
}

void EditorCanvas::paste()
{
    if (!m_doc) return;
    m_doc->pasteOverlay(Platform::clipboard().mimeData(), std::nullopt);
}

void EditorCanvas::dragEnterEvent(QDragEnterEvent* event)
{
    if (canAcceptImage(event->mimeData())) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void EditorCanvas::dragMoveEvent(QDragMoveEvent* event)
{
    if (canAcceptImage(event->mimeData())) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void EditorCanvas::dropEvent(QDropEvent* event)
{
    const std::optional<OverlayInput> input =
        m_doc && !m_doc->processingPixels() && event->mimeData() ? OverlayImages::pasteboardInput(*event->mimeData()) : std::nullopt;
    if (!input) {
        event->ignore();
        return;
    }
    // Not limited to the image: the document keeps the overlay inside it.
    const QRectF image = imageRect();
    const QPointF position = event->position();
    const QPointF centre((position.x() - image.left()) / m_imageScale, (position.y() - image.top()) / m_imageScale);
    setFocus(Qt::OtherFocusReason);
    event->setDropAction(Qt::CopyAction);
    event->accept();
    // The import runs as the document's pixel task; the drop is done once it started.
    m_doc->importOverlay(*input, centre);
}

} // namespace vesk
