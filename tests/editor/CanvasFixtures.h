#pragma once

#include "EditorFixtures.h"
#include "editor/canvas/CanvasScrollView.h"
#include "editor/canvas/EditorCanvas.h"
#include "editor/canvas/CanvasRepresentable.h"
#include "editor/canvas/EditorZoomState.h"

#include <QApplication>
#include <QImage>

#include <memory>

namespace vesk::testing {

// One editor's canvas in its scroll view, bound to a document and a zoom state, shown with a visible area
// of the given size (no frame, so the viewport is the whole view while no scroll bar shows).
struct CanvasRig {
    std::shared_ptr<EditorDocument> doc;
    EditorZoomState zoom;
    std::unique_ptr<CanvasScrollView> view;

    explicit CanvasRig(std::shared_ptr<EditorDocument> document, QSize visible = QSize(1088, 688))
        : doc(std::move(document))
        , view(CanvasRepresentable::make(doc, &zoom))
    {
        view->resize(visible);
        view->show();
        QApplication::processEvents();
    }

    EditorCanvas& canvas() const { return *view->canvas(); }
};

// The canvas painted over a grey backdrop at the given pixel ratio.
inline QImage paintedCanvas(EditorCanvas& canvas, double ratio = 1)
{
    QImage image(canvas.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(QColor(128, 128, 128));
    canvas.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

} // namespace vesk::testing
