#include "editor/canvas/CanvasRepresentable.h"

#include "editor/canvas/CanvasScrollView.h"
#include "editor/canvas/EditorCanvas.h"
#include "editor/canvas/EditorZoomState.h"
#include "editor/document/EditorDocument.h"
#include "editor/tools/SmartHighlightModel.h"
#include "ui/RefreshCoalescer.h"

#include <QEvent>
#include <QPointer>

#include <cmath>

namespace vesk {

CanvasScrollView* CanvasRepresentable::make(std::shared_ptr<EditorDocument> doc, EditorZoomState* zoomState)
{
    auto* view = new CanvasScrollView;
    // No frame and no background of its own: the window's canvas colour shows around the picture.
    view->setFrameShape(QFrame::NoFrame);
    // Keys belong to the canvas, not to the scroll view around it.
    view->setFocusPolicy(Qt::NoFocus);
    view->viewport()->setAutoFillBackground(false);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* canvas = new EditorCanvas;
    canvas->setDoc(doc);
    view->setWidget(canvas);
    new CanvasRepresentable(std::move(doc), zoomState, view);
    return view;
}

CanvasRepresentable::CanvasRepresentable(std::shared_ptr<EditorDocument> doc, EditorZoomState* zoomState, CanvasScrollView* view)
    : QObject(view)
    , m_doc(std::move(doc))
    , m_zoomState(zoomState)
    , m_view(view)
    , m_coalescer(new RefreshCoalescer([this] { update(); }, this))
{
    m_coalescer->watch(m_doc.get(), &EditorDocument::changed);
    m_coalescer->watch(m_doc.get(), &EditorDocument::scaledBaseReady);
    m_coalescer->watch(&m_doc->smartHighlighter(), &SmartHighlightModel::stateChanged);
    m_coalescer->watch(&m_doc->smartHighlighter(), &SmartHighlightModel::mapChanged);
    m_coalescer->watch(m_zoomState, &EditorZoomState::zoomChanged);
    m_coalescer->watch(m_zoomState, &EditorZoomState::actualScaleChanged);
    if (EditorCanvas* canvas = m_view->canvas()) canvas->installEventFilter(this);
    m_view->viewport()->installEventFilter(this);
    update();
}

bool CanvasRepresentable::eventFilter(QObject* watched, QEvent* event)
{
    // A press that arrives in the same turn as a zoom or document change must meet the canvas as it will
    // be shown, not as it was; so must a zoom notch or pinch, which steps from the zoom shown: a busy editor
    // reads several notches in one turn, and each must step from the one before.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::NativeGesture:
        m_coalescer->flush();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void CanvasRepresentable::update()
{
    m_view->zoom = m_zoomState->zoom();
    QPointer<EditorZoomState> state = m_zoomState;
    m_view->onScale = [state](double displayed) {
        if (state && std::abs(state->actualScale() - displayed) > 0.001) state->setActualScale(displayed);
    };
    m_view->onZoom = [state](double zoom) {
        if (state) state->setZoom(zoom);
    };
    if (EditorCanvas* canvas = m_view->canvas()) {
        canvas->setDoc(m_doc);
        canvas->update();
        canvas->refreshCursor();
    }
    m_view->layoutCanvas();
}

} // namespace vesk
