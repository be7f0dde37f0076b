#pragma once

#include "ui/VeskWindow.h"

#include <memory>

class QLabel;

namespace vesk {

class AppModel;
class EditorDocument;

// The image editor window of one capture, titled with the capture's title. For now it shows the
// document's rendered picture; the canvas and its tools come with the editor. Closing saves first.
class EditorWindow : public VeskWindow {
    Q_OBJECT
public:
    // `model` is the application model to save into, if any; the shell passes none.
    EditorWindow(std::shared_ptr<EditorDocument> document, AppModel* model, bool show);

    EditorDocument& document() const { return *document_; }
    AppModel* model() const { return model_; }
    // "Vesk · <width> × <height>", shown under the picture beside the document's info line.
    QString subtitle() const;

    // Saves the document; when that fails in a visible window the user chooses to keep editing, export
    // a copy, or discard the edit.
    bool prepareToClose() override;

private:
    void refresh();

    std::shared_ptr<EditorDocument> document_;
    AppModel* model_;
    QLabel* picture_;
    QLabel* subtitle_;
    QLabel* info_;
};

} // namespace vesk
