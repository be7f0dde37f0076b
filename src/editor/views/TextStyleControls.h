#pragma once

#include "editor/views/TextStylePanel.h"

#include <QPointer>
#include <QWidget>

class QToolButton;

namespace vesk {

class EditorDocument;
class Popover;
class RefreshCoalescer;

// The context bar's "Style" button for text: it opens the text style panel in a popover under itself and
// closes it again. The panel is made when the popover opens and discarded when it closes.
class TextStyleControls : public QWidget {
    Q_OBJECT
public:
    explicit TextStyleControls(EditorDocument& doc, QWidget* parent = nullptr);

    QToolButton* button() const { return button_; }
    bool showing() const { return showing_; }
    // The open panel, if any.
    TextStylePanel* panel() const { return panel_; }

    // Back to a closed popover.
    void resetState();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void press();
    void setShowing(bool showing);

    EditorDocument& doc_;
    QToolButton* button_;
    bool showing_ = false;
    QPointer<Popover> popover_;
    QPointer<TextStylePanel> panel_;
};

} // namespace vesk
