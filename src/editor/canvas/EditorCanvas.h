#pragma once

#include "editor/canvas/CropHandle.h"
#include "editor/canvas/CanvasShadow.h"
#include "editor/document/Annotation.h"
#include "editor/document/AnnotationGuideIndex.h"
#include "editor/document/EditTool.h"
#include "editor/tools/HighlightMap.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QUuid>
#include <QWidget>

#include <memory>
#include <optional>
#include <utility>

class QPainter;

namespace vesk {

class EditorDocument;

// The view one screenshot is edited on: the document's picture at the scroll view's zoom, with the editing
// aids over it. Geometry of marks and gestures is in image pixels (origin top left); the view maps them
// through `imageRect` and `imageScale`. The canvas never watches the document: the bridge hands it every
// change and asks for display.
class EditorCanvas : public QWidget {
    Q_OBJECT
public:
    explicit EditorCanvas(QWidget* parent = nullptr);
    ~EditorCanvas() override;

    const std::shared_ptr<EditorDocument>& doc() const { return m_doc; }
    // Does not redraw by itself.
    void setDoc(std::shared_ptr<EditorDocument> doc);
    // View points per image pixel; always positive, written by the scroll view's layout.
    double imageScale() const { return m_imageScale; }
    void setImageScale(double scale) { m_imageScale = scale; }

    // Where the base image lies in the view: centred, not rounded; empty without a document.
    QRectF imageRect() const;
    // A view position in image pixels, clamped to 0...W and 0...H when asked.
    QPointF point(const QPointF& position, bool clamped) const;
    // The view point of an image point, and the view rectangle of an image rectangle.
    QPointF viewPoint(const QPointF& point) const;
    QRectF viewRect(const QRectF& imageRect) const;

    // Guide snapping of the current gesture: the index is built at the first snapping event and kept until
    // the gesture ends; it goes stale when the document moves on under the gesture.
    const AnnotationGuideIndex& indexForGuides(const std::optional<QUuid>& excluding);
    bool guideStateValid() const;
    void clearGuides();
    // Resets the whole gesture state, guides included; leaves the inline text alone.
    void clearGesture();
    bool guideGestureCanSnap() const;
    const QList<AnnotationGuideIndex::Guide>& guideLines() const { return m_guideLines; }

    // The cursor of the region under a view position, the last declared region winning; none outside them.
    std::optional<Qt::CursorShape> cursorAt(const QPointF& position) const;
    // Shows the cursor of the region under the pointer now (after a tool, selection, zoom or crop change).
    void refreshCursor();

    // Everything the canvas shows, painted at the device's pixel ratio.
    void draw(QPainter& painter);
    void drawCropOverlay(QPainter& painter, const QRectF& rect);
    // The box of the crop size label whose text measures `text`, for the crop's view rectangle `crop` in a
    // view with `bounds`: centred 8 points above the crop, kept inside the view.
    static QRectF cropLabelBox(const QRectF& crop, const QSizeF& text, const QRectF& bounds);
    // "<w> × <h> px" of a crop in whole image pixels.
    static QString cropLabel(const QRectF& rect);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void drawBase(QPainter& painter, double renderScale);
    void drawSelection(QPainter& painter);

    std::shared_ptr<EditorDocument> m_doc;
    double m_imageScale = 1.0;

    // The gesture in progress.
    std::optional<Annotation> m_draft;
    std::optional<Annotation> m_movingOrigin;
    std::optional<Annotation> m_resizingOrigin;
    std::optional<QPointF> m_anchor;
    std::optional<Annotation> m_endpointOrigin;
    std::optional<Annotation> m_bendingOrigin;
    bool m_movingStart = false;
    bool m_gestureCheckpoint = false;
    std::optional<QRectF> m_cropOrigin;
    std::optional<CropHandle> m_cropHandle;
    std::optional<std::pair<HighlightMap, int>> m_highlightGesture;
    std::optional<QPointF> m_hoverPoint;

    // Guide snapping of that gesture.
    std::optional<AnnotationGuideIndex> m_guideIndex;
    std::optional<int> m_guideRevision;
    std::optional<EditTool> m_guideTool;
    std::optional<QUuid> m_guideSelection;
    QList<AnnotationGuideIndex::Guide> m_guideLines;
    // The latest drag: view position and modifiers, replayed when the modifiers change.
    struct DragEvent {
        QPointF position;
        Qt::KeyboardModifiers modifiers;
    };
    std::optional<DragEvent> m_lastDragEvent;

    CanvasShadow m_shadow;
};

} // namespace vesk
