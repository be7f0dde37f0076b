#pragma once

#include <QWidget>

#include <memory>
#include <optional>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace vesk {

class EditorDocument;

// The crop tool's bar: the aspect menu, the crop's width and height in image pixels, Reset, Cancel and
// Apply. Every change goes through the document's crop operations; the fields follow the crop rectangle
// except while one of them is being typed in. The fields take any text: the document's refusals are the
// sentences the user sees.
class CropControls : public QWidget {
    Q_OBJECT
public:
    explicit CropControls(std::shared_ptr<EditorDocument> doc, QWidget* parent = nullptr);
    ~CropControls() override;

    QComboBox* aspectMenu() const { return aspect_; }
    QLineEdit* widthField() const { return width_; }
    QLineEdit* heightField() const { return height_; }
    QPushButton* resetButton() const { return reset_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* applyButton() const { return apply_; }

    // Shows the crop's size in the fields ("0" and "0" without a crop).
    void sync();

    void chooseAspect(int row);
    void commitField(bool width);
    void resetCrop();
    void cancelCrop();
    void applyCrop();

private:
    // True while the width field has the focus, false while the height field has it.
    std::optional<bool> focusedField() const;
    void focusChanged(QWidget* old, QWidget* now);
    void clearFieldFocus();

    std::shared_ptr<EditorDocument> doc_;
    QMetaObject::Connection focusWatch_;
    QComboBox* aspect_;
    QLineEdit* width_;
    QLineEdit* height_;
    QPushButton* reset_;
    QPushButton* cancel_;
    QPushButton* apply_;
};

} // namespace vesk
