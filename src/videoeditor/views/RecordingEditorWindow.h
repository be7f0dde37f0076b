#pragma once

#include "library/CaptureItem.h"
#include "ui/VeskWindow.h"

#include <memory>

class QKeyEvent;

namespace vesk {

class VideoEditorModel;
class VideoEditorView;

// The window of one recording being edited, titled "Vesk · Recording editor" apart from the recording controls,
// hosting its editor view. Ctrl+Z, Ctrl+Shift+Z and Ctrl+S reach the edit history and the project, also from its
// Zoom, Cursor and Canvas panels, unless a field is being typed in or the editor is busy. Closing saves first;
// edits that cannot be saved make the user choose what happens to them.
class RecordingEditorWindow : public VeskWindow {
    Q_OBJECT
public:
    RecordingEditorWindow(CaptureItem item, std::shared_ptr<VideoEditorModel> model, bool show);

    const CaptureItem& item() const { return item_; }
    VideoEditorModel& model() { return *model_; }
    VideoEditorView& view() const { return *view_; }

    // Saves what is pending; when that fails in a shown window the user keeps editing, exports a copy
    // (the window stays open) or discards the unsaved edits.
    bool prepareToClose() override;
    // The same for a quit nobody can answer (the system ends Vesk): no question, always true. Edits that
    // cannot be saved are kept as a recovered copy, and the library's next start says where.
    bool prepareToQuitUnattended();

    // The window's key table; true when the key was taken. `focus` is the widget the key was typed in: the
    // window's own focus widget, or one in an open panel.
    bool performKeyEquivalent(const QKeyEvent& event, const QWidget* focus);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    CaptureItem item_;
    std::shared_ptr<VideoEditorModel> model_;
    VideoEditorView* view_;
};

} // namespace vesk
