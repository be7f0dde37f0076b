#pragma once

#include "editor/canvas/CanvasShadow.h"
#include "editor/canvas/EditorInlineTextView.h"
#include "editor/document/Annotation.h"
#include "editor/document/AnnotationGuideIndex.h"
#include "editor/document/CropHandle.h"
#include "editor/document/EditTool.h"
#include "editor/tools/HighlightMap.h"
#include "editor/tools/OverlayCorner.h"

#include <QList>
#include <QPointer>
#include <QPointF>
#include <QRectF>
#include <QUuid>
#include <QWidget>

#include <memory>
#include <optional>
#include <utility>

class QMimeData;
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

    // The gesture: a press decides what the following drags and the release do. Positions are in view
    // points; Shift, Alt (Option) and Ctrl (Command) come from the modifiers.
    void press(const QPointF& position, Qt::KeyboardModifiers modifiers, int clickCount);
    void drag(const QPointF& position, Qt::KeyboardModifiers modifiers);
    void release(const QPointF& position, Qt::KeyboardModifiers modifiers);
    // A mark still being drawn joins the edit where the pointer last was, as if the button came up there.
    void finishDraft();
    // Reshapes the mark being drawn towards the image point.
    void updateDraft(const QPointF& target, bool shift, bool freehand);
    const std::optional<Annotation>& draft() const { return m_draft; }
    const std::optional<QPointF>& hoverPoint() const { return m_hoverPoint; }

    // Everything the canvas shows, painted at the device's pixel ratio.
    void draw(QPainter& painter);
    void drawCropOverlay(QPainter& painter, const QRectF& rect);
    // The box of the crop size label whose text measures `text`, for the crop's view rectangle `crop` in a
    // view with `bounds`: centred 8 points above the crop, kept inside the view.
    static QRectF cropLabelBox(const QRectF& crop, const QSizeF& text, const QRectF& bounds);
    // "<w> × <h> px" of a crop in whole image pixels.
    static QString cropLabel(const QRectF& rect);

    // Inline text editing: a text box typed in an editor placed over it; the document's copy changes only
    // at the commit. The press commits an open editor before anything else.
    void beginText(const Annotation& annotation);
    void finishText(bool commit);
    // Places and styles the editor at the current zoom; after every layout pass of the scroll view.
    void layoutTextEditor();
    // The style of the box being typed, as a step of the editor's undo.
    void setDraftTextStyle(const std::optional<AnnotationTextStyle>& style);
    // The same without recording, when the editor's undo replays a style change.
    void replayTextStyle(const std::optional<AnnotationTextStyle>& style);
    EditorInlineTextView* textEditor() const { return m_textEditor; }
    const std::optional<Annotation>& textAnnotation() const { return m_textAnnotation; }
    // The editor's corner radius in view points for a box at a scale.
    static double textEditorRadius(const Annotation& annotation, double scale);

    // Pictures from the clipboard or a drop: a single local file, else PNG, else TIFF data. Accepted only
    // while no pixel task runs.
    bool canAcceptImage(const QMimeData* data) const;
    // Whether Paste can work now, for the Paste command's enabling.
    bool canPaste() const;
    // Adds the clipboard's picture as an overlay at the document's default place.
    Q_INVOKABLE void paste();

    // The canvas's own keys: true when the key was taken (or swallowed), false passes it on. The window's
    // buttons hand it the keys they have no use for.
    bool handleKey(QKeyEvent* event);

Q_SIGNALS:
    // A text box to edit inline: a new one of the text tool, or a text mark double-clicked with the select
    // tool. It is not in the document yet when new.
    void textEditRequested(const vesk::Annotation& annotation);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool pressOnHandles(const QPointF& p, Qt::KeyboardModifiers modifiers);
    Annotation newDraft(const QPointF& q) const;
    Annotation newTextBox(const QPointF& q) const;
    // Index of the mark with the id in the document, or -1; and the write of a changed copy of the list.
    qsizetype indexOf(const QUuid& id) const;
    void writeBack(qsizetype index, const Annotation& annotation);
    void dragCrop(const QPointF& p, bool shift);
    void dragBend(qsizetype index, const QPointF& p);
    void dragEndpoint(qsizetype index, const QPointF& q, bool shift, bool freehand);
    void dragCorner(qsizetype index, const QPointF& p, bool shift, bool freehand);
    void dragMove(qsizetype index, const QPointF& q, bool freehand);
    void hover(const QPointF& position, Qt::KeyboardModifiers modifiers);
    void modifiersChanged(Qt::KeyboardModifiers modifiers);
    int countClick(const QMouseEvent& event);
    void applyCursor(const QPointF& position);
    // Ctrl+B, Ctrl+I or Ctrl+U in the inline editor.
    void applyStyleKey(const QString& letter);

    void drawBase(QPainter& painter, double renderScale);
    void drawSelection(QPainter& painter);

    std::shared_ptr<EditorDocument> m_doc;
    double m_imageScale = 1.0;

    // The gesture in progress.
    std::optional<Annotation> m_draft;
    std::optional<Annotation> m_movingOrigin;
    std::optional<Annotation> m_resizingOrigin;
    std::optional<OverlayCorner> m_resizingCorner;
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

    // Where the pointer was last seen over the canvas, for the cursor after changes that come without a move.
    QPointF m_pointer;
    // Our own click count: Qt reports a double click but never a third.
    int m_clickCount = 0;
    quint64 m_lastClickTime = 0;
    QPointF m_lastClickPosition;

    CanvasShadow m_shadow;

    // The inline text editor and the box it edits, a copy until the commit.
    QPointer<EditorInlineTextView> m_textEditor;
    std::optional<Annotation> m_textAnnotation;
};

} // namespace vesk
