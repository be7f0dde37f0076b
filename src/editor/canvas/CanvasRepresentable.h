#pragma once

#include <QObject>

#include <memory>

namespace vesk {

class CanvasScrollView;
class EditorDocument;
class EditorZoomState;
class RefreshCoalescer;

// Ties one editor's canvas and scroll view to its document and zoom state. Both views are built once; every
// change of the document, its text detection or the zoom state leads, once per turn of the event loop, to
// an update that pushes the document and zoom into them and asks for repaint, cursor and layout. The canvas
// learns of document changes only this way.
class CanvasRepresentable : public QObject {
    Q_OBJECT
public:
    // Builds the scroll view with its canvas; the representable lives as a child of the scroll view, which
    // the caller places and owns. `zoomState` must outlive it.
    static CanvasScrollView* make(std::shared_ptr<EditorDocument> doc, EditorZoomState* zoomState);

    // Pushes the current state into the views now.
    void update();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CanvasRepresentable(std::shared_ptr<EditorDocument> doc, EditorZoomState* zoomState, CanvasScrollView* view);

    std::shared_ptr<EditorDocument> m_doc;
    EditorZoomState* m_zoomState;
    CanvasScrollView* m_view;
    RefreshCoalescer* m_coalescer;
};

} // namespace vesk
