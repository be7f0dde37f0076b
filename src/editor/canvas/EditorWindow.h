#pragma once

#include "ui/VeskWindow.h"

#include <memory>

class QLabel;

namespace vesk {

class AppModel;
class CanvasScrollView;
class EditorDocument;
class EditorZoomState;

// The image editor window of one capture, titled with the capture's title, with the editing canvas in its
// zoomable scroll view. Closing saves first.
class EditorWindow : public VeskWindow {
    Q_OBJECT
public:
    // `model` is the application model to save into, if any; the shell passes none.
    EditorWindow(std::shared_ptr<EditorDocument> document, AppModel* model, bool show);

    EditorDocument& document() const { return *document_; }
    AppModel* model() const { return model_; }
    CanvasScrollView* canvasView() const { return canvasView_; }
    EditorZoomState& zoomState() const { return *zoomState_; }
    // "Vesk · <width> × <height>", shown under the picture beside the document's info line.
    QString subtitle() const;

    // Saves the document; when that fails in a visible window the user chooses to keep editing, export
    // a copy, or discard the edit.
    bool prepareToClose() override;

    // Pins the edited image above other windows and reports the outcome in the status line.
    void pin();

private:
    void refresh();

    std::shared_ptr<EditorDocument> document_;
    AppModel* model_;
    EditorZoomState* zoomState_;
    CanvasScrollView* canvasView_;
    QLabel* subtitle_;
    QLabel* info_;
};

} // namespace vesk
