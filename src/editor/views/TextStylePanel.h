#pragma once

#include "editor/document/AnnotationTextStyle.h"

#include <QImage>
#include <QList>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QComboBox;
class QLabel;

namespace vesk {

class EditorDocument;
class NumberField;
class RefreshCoalescer;

// The text style popover's content: the seven appearance presets with rendered previews, typeface and
// weight, size, italic and underline, and alignment. Every control calls the document's text style
// operations at once, which restyle the selected text box and keep the style for the next one; the panel
// always shows the document's current text style and size.
class TextStylePanel : public QWidget {
    Q_OBJECT
public:
    explicit TextStylePanel(EditorDocument& doc, QWidget* parent = nullptr);

    // "Aa" in the appearance on a light grey-blue ground: 120 × 64 pixels drawn at twice the density.
    static QImage preview(TextAppearance appearance);

    QAbstractButton* presetTile(TextAppearance appearance) const;
    QComboBox* typefacePicker() const { return typeface_; }
    QComboBox* weightPicker() const { return weight_; }
    NumberField* sizeField() const { return size_; }
    QAbstractButton* italicSwitch() const { return italic_; }
    QAbstractButton* underlineSwitch() const { return underline_; }
    QAbstractButton* alignmentSwitch(TextAlignment alignment) const;

    void refresh();

private:
    // One symbol switch: only the symbol in a 30 × 28 button, the label as its tooltip and name.
    QAbstractButton* trait(const QString& symbol, const QString& label, std::function<void(AnnotationTextStyle&)> change);
    void restyle(const std::function<void(AnnotationTextStyle&)>& change);

    EditorDocument& doc_;
    QList<QAbstractButton*> tiles_;
    QList<QLabel*> tileNames_;
    QComboBox* typeface_;
    QComboBox* weight_;
    NumberField* size_;
    QAbstractButton* italic_;
    QAbstractButton* underline_;
    QList<QAbstractButton*> alignments_;
    RefreshCoalescer* refresher_;
};

} // namespace vesk
