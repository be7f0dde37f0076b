#pragma once

#include <QWidget>

#include <memory>

class QAbstractButton;
class QLabel;
class QSlider;
class QToolButton;

namespace vesk {

class ArrowStylePicker;
class ColorPalette;
class CropControls;
class EditorDocument;
class EditorViewState;
class PlainLabel;
class PullDownButton;
class RefreshCoalescer;
class SegmentedPicker;
class SmartHighlightControls;
class TextStyleControls;

// The 44-point strip under the editor's toolbar with the controls of what is about to be drawn or is
// selected: colour, width or text size and the options of the mark, smart selection's tolerance, the crop
// controls, or a hint; then the callout zoom and the selection's Duplicate, Details and Delete. It keeps no
// state: each slot is made once and shown while the document's state asks for it (see ContextBarContent).
class ContextBar : public QWidget {
    Q_OBJECT
public:
    ContextBar(std::shared_ptr<EditorDocument> doc, EditorViewState& state, QWidget* parent = nullptr);

    ColorPalette* colorPalette() const { return palette_; }
    CropControls* cropControls() const { return crop_; }
    TextStyleControls* textStyleControls() const { return textStyle_; }
    PullDownButton* widthMenu() const { return widthMenu_; }

    // Smart selection's buttons.
    void cropToRegion();
    // Puts the region's rendered pixels, marks included, on the clipboard.
    void copyArea();

    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void chooseWidth(int value);
    void fillWidthMenu(bool text);

    std::shared_ptr<EditorDocument> doc_;
    EditorViewState& state_;
    QLabel* title_;
    CropControls* crop_;
    QWidget* marking_;
    ColorPalette* palette_;
    SmartHighlightControls* smartHighlight_;
    QLabel* highlightKind_;
    PullDownButton* widthMenu_;
    int widthMenuKind_ = -1;
    TextStyleControls* textStyle_;
    QWidget* arrowControls_;
    ArrowStylePicker* arrowStyle_;
    QToolButton* curve_;
    QWidget* smooth_;
    QAbstractButton* smoothSwitch_;
    SegmentedPicker* shapeStyle_;
    PlainLabel* note_;
    QWidget* smartSelect_;
    QSlider* tolerance_;
    QAbstractButton* regionCrop_;
    QAbstractButton* copyArea_;
    QWidget* zoom_;
    QSlider* zoomSlider_;
    QLabel* zoomValue_;
    QWidget* space_;
    QToolButton* duplicate_;
    QToolButton* details_;
    QToolButton* delete_;
    RefreshCoalescer* refresher_;
};

} // namespace vesk
