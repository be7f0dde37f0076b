#pragma once

#include "ui/VeskWindow.h"

#include <QEvent>

#include <memory>
#include <optional>

class QKeyEvent;

namespace vesk {

class AppModel;
class CanvasScrollView;
class CropControls;
class EditorDocument;
class EditorView;
class EditorWindowToolbar;
class EditorZoomState;

// The image editor window of one capture, titled with the capture's title: the window toolbar above the
// editor view, which is the whole content. The window's own keys (crop keys, Ctrl shortcuts) come before the
// focused widget's. Closing saves first.
class EditorWindow : public VeskWindow {
    Q_OBJECT
public:
    // `model` is the application model to save into, if any; the shell passes none.
    EditorWindow(std::shared_ptr<EditorDocument> document, AppModel* model, bool show);

    EditorDocument& document() const { return *document_; }
    AppModel* model() const { return model_; }
    EditorView& view() const { return *view_; }
    CanvasScrollView* canvasView() const;
    EditorZoomState& zoomState() const;
    EditorWindowToolbar& chrome() const { return *chrome_; }
    CropControls* cropControls() const;
    // "Vesk · <width> × <height>", shown in the toolbar.
    QString subtitle() const;

    // Saves the document; when that fails in a visible window the user chooses to keep editing, export
    // a copy, or discard the edit.
    bool prepareToClose() override;
    // The same for a quit nobody can answer: an edit that cannot be saved is kept in Recovery files, with
    // a notice for the next start, and the quit goes on.
    bool prepareToQuitUnattended();

    // The window's key table; true when the key was consumed.
    bool performKeyEquivalent(const QKeyEvent& event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Whether the focused widget of this window takes typing (a field or the inline text editor).
    bool editingText() const;
    // Ends typing anywhere in the window: the inline text editor commits.
    void resignFirstResponder();

    std::shared_ptr<EditorDocument> document_;
    AppModel* model_;
    EditorWindowToolbar* chrome_;
    EditorView* view_;
    // The last key event the table saw, and whether it was consumed.
    struct SeenKey {
        const QEvent* event;
        QEvent::Type type;
        int key;
        Qt::KeyboardModifiers modifiers;
        quint64 timestamp;
        bool consumed;
        bool sameKey(const SeenKey& other) const
        {
            return key == other.key && modifiers == other.modifiers && timestamp == other.timestamp;
        }
        bool sameEvent(const SeenKey& other) const { return event == other.event && sameKey(other); }
    };
    std::optional<SeenKey> lastKey_;
};

} // namespace vesk
