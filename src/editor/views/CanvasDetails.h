#pragma once

#include <QList>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace vesk {

class BackdropTile;
class CaptureStylesSection;
class EditorDocument;
class EditorSection;
class EditorViewState;
class SliderRow;
class Switch;

// The inspector's Canvas page: saved styles, the backdrop tiles and custom image, the frame (padding,
// corners, shadow; only on a backdrop other than "None"), and the image size with resize, rotate and flip.
// Every change goes through the document; one click or one slider drag is one undo step.
class CanvasDetails : public QWidget {
    Q_OBJECT
public:
    CanvasDetails(EditorDocument& doc, EditorViewState& state, QWidget* parent = nullptr);

    // Shows the document's values and the resize text of the view state.
    void refresh();

    // The whole number a resize width reads as: an optional "+" or "-", then the digits 0-9 only, within
    // the signed 64-bit range; none for anything else.
    static std::optional<qint64> parseWholeNumber(const QString& text);

    CaptureStylesSection* stylesSection() const { return styles_; }
    const QList<BackdropTile*>& tiles() const { return tiles_; }
    QPushButton* chooseImageButton() const { return chooseImage_; }
    QPushButton* useCustomImageButton() const { return useCustomImage_; }
    EditorSection* frameSection() const { return frame_; }
    SliderRow* paddingRow() const { return padding_; }
    SliderRow* cornersRow() const { return corners_; }
    Switch* shadowSwitch() const { return shadow_; }
    QLabel* sizeLabel() const { return size_; }
    QLineEdit* resizeField() const { return resizeField_; }
    QPushButton* resizeButton() const { return resize_; }
    QPushButton* rotateButton() const { return rotate_; }
    QPushButton* flipHorizontalButton() const { return flipHorizontal_; }
    QPushButton* flipVerticalButton() const { return flipVertical_; }

private:
    QWidget* backgroundContent();
    QWidget* frameContent();
    QWidget* sizeContent();
    void chooseBackdrop(const QString& name);

    EditorDocument& doc_;
    EditorViewState& state_;
    CaptureStylesSection* styles_;
    QList<BackdropTile*> tiles_;
    QPushButton* chooseImage_ = nullptr;
    QPushButton* useCustomImage_ = nullptr;
    QWidget* frameDivider_ = nullptr;
    EditorSection* frame_ = nullptr;
    SliderRow* padding_ = nullptr;
    SliderRow* corners_ = nullptr;
    Switch* shadow_ = nullptr;
    QLabel* size_ = nullptr;
    QLineEdit* resizeField_ = nullptr;
    QPushButton* resize_ = nullptr;
    QPushButton* rotate_ = nullptr;
    QPushButton* flipHorizontal_ = nullptr;
    QPushButton* flipVertical_ = nullptr;
};

} // namespace vesk
