#pragma once

#include <QWidget>

class QScrollArea;
class QToolButton;

namespace vesk {

class CanvasDetails;
class EditorDocument;
class EditorViewState;
class PlainLabel;
class RefreshCoalescer;
class SelectionDetails;

// The editor's inspector column: the header with the page title and the close button, then in a scroll
// area the Selection page while details are asked for and a box-shaped mark is selected, else the Canvas
// page. The whole column ignores input while the document processes pixels.
class EditorInspector : public QWidget {
    Q_OBJECT
public:
    static constexpr int columnWidth = 268;

    EditorInspector(EditorDocument& doc, EditorViewState& state, QWidget* parent = nullptr);

    PlainLabel* titleLabel() const { return title_; }
    QToolButton* closeButton() const { return close_; }
    QScrollArea* scrollArea() const { return scroll_; }
    CanvasDetails* canvasDetails() const { return canvas_; }
    SelectionDetails* selectionDetails() const { return selection_; }

    // Shows the page the document and the view state ask for, with their current values. Runs on the
    // next turn after any change of either; call it to see a change at once.
    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    EditorDocument& doc_;
    EditorViewState& state_;
    PlainLabel* title_;
    QToolButton* close_;
    QScrollArea* scroll_;
    CanvasDetails* canvas_;
    SelectionDetails* selection_;
    RefreshCoalescer* refresher_;
};

} // namespace vesk
