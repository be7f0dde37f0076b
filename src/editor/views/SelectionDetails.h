#pragma once

#include "editor/document/Annotation.h"

#include <QWidget>

#include <optional>

class QLabel;
class QLocale;
class QPushButton;

namespace vesk {

class EditorDocument;
class EditorSection;
class EditorViewState;
class NumberField;
class SliderRow;

// The inspector's Selection page for one selected box-shaped mark: its width for every kind, plus the
// opacity, stacking order and before/after GIF of an embedded image, or the zoom and source point of a
// magnified callout. Every change goes through the document; one slider drag is one undo step.
class SelectionDetails : public QWidget {
    Q_OBJECT
public:
    SelectionDetails(EditorDocument& doc, EditorViewState& state, QWidget* parent = nullptr);

    // Shows the page for the mark and the document's current values.
    void showAnnotation(const Annotation& annotation);

    // The opacity row's value: the selected image's opacity in percent, rounded to the slider's whole
    // steps (0.57 is stored as 0.56999…, and must still read 57 %); 100 without a selected image.
    static double opacityPercent(const std::optional<Annotation>& overlay);
    // The zoom in the locale's number format followed by "×": "2×", "2.5×".
    static QString magnificationText(double magnification, const QLocale& locale);

    EditorSection* section() const { return section_; }
    NumberField* widthField() const { return width_; }
    QWidget* imageGroup() const { return imageGroup_; }
    SliderRow* opacityRow() const { return opacity_; }
    QPushButton* bringForwardButton() const { return bringForward_; }
    QPushButton* sendBackButton() const { return sendBack_; }
    QPushButton* comparisonButton() const { return comparison_; }
    QWidget* calloutGroup() const { return calloutGroup_; }
    QLabel* magnificationLabel() const { return magnification_; }
    SliderRow* magnificationSlider() const { return zoom_; }
    QPushButton* sourceButton() const { return source_; }

private:
    QWidget* imageContent();
    QWidget* calloutContent();
    void refresh();
    void openComparison();
    void toggleSourceChoice();

    EditorDocument& doc_;
    EditorViewState& state_;
    std::optional<Annotation> annotation_;
    EditorSection* section_ = nullptr;
    NumberField* width_ = nullptr;
    QWidget* imageGroup_ = nullptr;
    SliderRow* opacity_ = nullptr;
    QPushButton* bringForward_ = nullptr;
    QPushButton* sendBack_ = nullptr;
    QPushButton* comparison_ = nullptr;
    QWidget* calloutGroup_ = nullptr;
    QLabel* magnification_ = nullptr;
    SliderRow* zoom_ = nullptr;
    QPushButton* source_ = nullptr;
};

} // namespace vesk
