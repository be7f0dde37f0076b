#pragma once

#include <QWidget>

namespace vesk {

class EditorDocument;
class SmartHighlightModel;

// The highlight tool's controls in the context bar. Stand-in until snap-to-text detection is built: it
// keeps its place in the bar and its retry generation, and shows nothing yet.
class SmartHighlightControls : public QWidget {
    Q_OBJECT
public:
    SmartHighlightControls(EditorDocument& doc, SmartHighlightModel& model, QWidget* parent = nullptr);

    int retryGeneration() const { return retryGeneration_; }
    // Back to the state of a freshly made control row.
    void resetState() { retryGeneration_ = 0; }

private:
    int retryGeneration_ = 0;
};

} // namespace vesk
