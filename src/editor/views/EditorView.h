#pragma once

#include "editor/document/EditTool.h"
#include "editor/views/EditorInspector.h"

#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <memory>
#include <optional>

namespace vesk {

class CanvasScrollView;
class ContextBar;
class ComparisonExportView;
class CropControls;
class EditorDocument;
class EditorStatusBar;
class EditorViewState;
class EditorZoomState;
class MarkupToolbar;

// The whole face of one editor: from top to bottom the markup toolbar, the context bar, the canvas with the
// inspector column beside it, and the status bar; it also presents the before/after GIF sheet. It owns the
// view state these parts share and adds no editing of its own: every edit is a document operation. While
// the document processes pixels the toolbar, the context bar and the inspector ignore input; the canvas and
// the status bar, with its Cancel, stay usable.
class EditorView : public QWidget {
    Q_OBJECT
public:
    static constexpr int inspectorWidth = EditorInspector::columnWidth;

    // `library` is the folder of the capture's library.
    EditorView(std::shared_ptr<EditorDocument> doc, const QString& library, QWidget* parent = nullptr);

    EditorDocument& document() const { return *doc_; }
    EditorViewState& state() const { return *state_; }
    EditorZoomState& zoomState() const { return *zoomState_; }
    MarkupToolbar* markupToolbar() const { return toolbar_; }
    ContextBar* contextBar() const { return contextBar_; }
    CropControls* cropControls() const;
    CanvasScrollView* canvasView() const { return canvasView_; }
    // The column beside the canvas, shown while the view state asks for the inspector.
    EditorInspector* inspector() const { return inspector_; }
    EditorStatusBar* statusBar() const { return statusBar_; }
    // The open before/after GIF sheet, if any.
    ComparisonExportView* comparisonSheet() const;

    // Ends typing in the key window (an inline text edit commits); the canvas of this editor then takes the
    // keys again.
    void resignFirstResponder();
    // Starts recognising the text and codes of the edited image and returns at once. The result opens in a
    // "Recognized text" window, also after this editor has closed; a failure goes to the status line.
    void recognizeText();

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyColours();
    void toolChanged();
    void selectionChanged();
    void processingChanged();
    void refreshInspector();
    void presentComparison();

    std::shared_ptr<EditorDocument> doc_;
    EditorZoomState* zoomState_;
    EditorViewState* state_;
    MarkupToolbar* toolbar_;
    ContextBar* contextBar_;
    CanvasScrollView* canvasView_;
    QWidget* inspectorDivider_;
    EditorInspector* inspector_;
    EditorStatusBar* statusBar_;
    QPointer<ComparisonExportView> comparisonSheet_;
    EditTool lastTool_;
    std::optional<QUuid> lastSelection_;
    bool applyingColours_ = false;
};

} // namespace vesk
