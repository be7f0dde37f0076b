#pragma once

#include "ui/VeskWindow.h"

#include <QEvent>

#include <qcoro/qcorotask.h>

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
// focused widget's. Closing saves first, off the main thread: the window closes once the library has the
// edit, and asks what to do when it could not be saved.
class EditorWindow : public VeskWindow {
    Q_OBJECT
public:
    // `model` is the application model to save into, if any; the shell passes none.
    EditorWindow(std::shared_ptr<EditorDocument> document, AppModel* model, bool show);
    // A window for a capture that is still being read: it can show at once, and shows the editor once
    // `open` hands it the document.
    EditorWindow(const QString& title, AppModel* model);

    // Shows the editor of `document`: `prepare` and `attach` in one go.
    void open(std::shared_ptr<EditorDocument> document);
    // Builds the editor of `document` without showing it yet, so that building it and showing it can take
    // turns of their own; `attach` shows it.
    void prepare(std::shared_ptr<EditorDocument> document);
    void attach();
    bool isOpen() const { return attached_; }
    // Whether a close waits for its save to finish.
    bool closesWhenSaved() const { return closeWhenSaved_; }

    EditorDocument& document() const { return *document_; }
    AppModel* model() const { return model_; }
    EditorView& view() const { return *view_; }
    CanvasScrollView* canvasView() const;
    EditorZoomState& zoomState() const;
    EditorWindowToolbar& chrome() const { return *chrome_; }
    CropControls* cropControls() const;
    // "Vesk · <width> × <height>", shown in the toolbar.
    QString subtitle() const;

    // Closes at once when the library holds the document as it is; else starts the save and refuses this
    // close, closing the window once the save has written. When the save cannot start or fails in a visible
    // window, the user chooses to keep editing, export a copy, or discard the edit.
    bool prepareToClose() override;
    // The same for a quit nobody can answer: an edit that cannot be saved is kept in Recovery files, with
    // a notice for the next start, and the quit goes on.
    bool prepareToQuitUnattended();

    // The window's key table; true when the key was consumed.
    bool performKeyEquivalent(const QKeyEvent& event);

Q_SIGNALS:
    // A close that waited for its save is over: the window closed, or it stays open.
    void closeSettled(bool closed);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    QCoro::Task<> save();
    // After a failed save: asks, in a visible window, whether to keep editing, export a copy or discard the
    // edit; true for discard. A hidden window says why in the library's status line and stays.
    bool discardAfterFailedSave();

    // Whether the focused widget of this window takes typing (a field or the inline text editor).
    bool editingText() const;
    // Ends typing anywhere in the window: the inline text editor commits.
    void resignFirstResponder();
    // Whether a key pressed on the focused widget is one of the canvas's that the widget has no use for.
    bool passesToCanvas(const QWidget* focused, const QKeyEvent& key) const;

    std::shared_ptr<EditorDocument> document_;
    AppModel* model_;
    EditorWindowToolbar* chrome_ = nullptr;
    EditorView* view_ = nullptr;
    bool closeWhenSaved_ = false;
    // Ctrl+S was pressed while a save was writing: the edits made since are saved once it is done.
    bool saveAgain_ = false;
    bool discarded_ = false;
    // The prepared editor has replaced the empty content.
    bool attached_ = false;
    // Closing for a quit the system asked for: a save that fails keeps the edit in Recovery instead of asking.
    bool unattended_ = false;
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
