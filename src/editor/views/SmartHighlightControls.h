#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

namespace vesk {

class EditorDocument;
class RefreshCoalescer;

// The highlight tool's row: the "Snap to text" toggle and the state of text detection. While shown it keeps
// a detection going for the document's current image: every change of the analysis key (the source
// revision, snapping, a pixel operation, a retry) stops the running one and starts anew; hiding stops it.
class SmartHighlightControls : public QWidget {
    Q_OBJECT
public:
    explicit SmartHighlightControls(EditorDocument& doc, QWidget* parent = nullptr);

    // "<revision>-<snapping>-<processing>-<retries>", e.g. "3-true-false-0".
    QString analysisKey() const;

    QPushButton* toggle() const { return toggle_; }
    // The visible status line's text: "Freehand", "Finding text…", "No text found", ... or the retry label.
    QString statusText() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void refresh();
    void restartAnalysis();

    EditorDocument& doc_;
    QPushButton* toggle_;
    QLabel* status_;
    QWidget* finding_;
    QLabel* findingLabel_;
    QPushButton* retry_;
    RefreshCoalescer* coalescer_;
    int retryGeneration_ = 0;
    // The key the running analysis was started for; none while hidden.
    QString startedKey_;
};

} // namespace vesk
