/*
 * Builds the page for a selected mark once and afterwards fills in, shows or hides its parts.
 * showAnnotation keeps a copy of the mark and calls refresh, which takes the kind and the zoom
 * text from that copy, and the width, opacity and slider zoom from the document's current
 * selection. Edits go the other way: the controls call the document directly and the copy is not
 * updated, so the caller has to show the mark again after a change. A before/after comparison is
 * handed on through the view state.
 */
#include "editor/views/SelectionDetails.h"

#include "editor/document/EditorDocument.h"
#include "editor/views/EditorViewState.h"
#include "editor/views/InspectorParts.h"
#include "library/VeskError.h"
#include "ui/EditorSection.h"
#include "ui/NumberField.h"
#include "ui/PlainLabel.h"
#include "ui/SliderRow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace vesk {

namespace {

// The platform's caption size.
constexpr int selectionCaptionPixels = 10;

// The layout comes back through the reference parameter, already installed on the returned widget.
QWidget* selectionGroup(QWidget* parent, QVBoxLayout*& layout)
{
    auto* group = new QWidget(parent);
    layout = new QVBoxLayout(group);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    return group;
}

} // namespace

SelectionDetails::SelectionDetails(EditorDocument& doc, EditorViewState& state, QWidget* parent)
    : QWidget(parent)
    , doc_(doc)
    , state_(state)
{
    QVBoxLayout* contentLayout = nullptr;
    QWidget* content = selectionGroup(this, contentLayout);

    auto* widthRow = new QHBoxLayout;
    width_ = new NumberField(NumberField::Kind::integer, 1, 32000, content);
    width_->setPlaceholderText(QStringLiteral("Width"));
    width_->setAccessibleName(QStringLiteral("Width"));
    // A width the document refuses leaves the mark as it was; the field then shows its width again.
    connect(width_, &NumberField::committed, this, [this](double width) {
        doc_.resizeSelectedResizable(width);
        refresh();
    });
    widthRow->addWidget(width_, 1);
    widthRow->addWidget(InspectorParts::secondaryText(QStringLiteral("px wide"), selectionCaptionPixels, content));
    contentLayout->addLayout(widthRow);

    // Both groups are built whatever the mark, and refresh picks which to show. Adding them to
    // this layout makes content their parent.
    imageGroup_ = imageContent();
    calloutGroup_ = calloutContent();
    contentLayout->addWidget(imageGroup_);
    contentLayout->addWidget(calloutGroup_);

    // The title stays empty until refresh sets the tool's label.
    section_ = new EditorSection(QString(), content, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(section_);
}

QWidget* SelectionDetails::imageContent()
{
    QVBoxLayout* layout = nullptr;
    QWidget* group = selectionGroup(this, layout);

    opacity_ = new SliderRow(QStringLiteral("Opacity"), 0, 100, 1, QStringLiteral("%"), group);
    // One undo step per drag, and none when there is no selected image the drag could change.
    connect(opacity_, &SliderRow::gestureBegan, this, [this] {
        if (doc_.selectedOverlay()) doc_.checkpoint();
    });
    // The slider works in percent and the document in fractions: 57 becomes 0.57.
    connect(opacity_, &SliderRow::valueEdited, this, [this](double percent) { doc_.setOverlayOpacity(percent / 100, false); });
    layout->addWidget(opacity_);

    auto* order = new QHBoxLayout;
    bringForward_ = new QPushButton(QStringLiteral("Bring forward"), group);
    sendBack_ = new QPushButton(QStringLiteral("Send back"), group);
    connect(bringForward_, &QPushButton::clicked, this, [this] { doc_.orderSelectedOverlay(true); });
    connect(sendBack_, &QPushButton::clicked, this, [this] { doc_.orderSelectedOverlay(false); });
    order->addWidget(bringForward_);
    order->addWidget(sendBack_);
    order->addStretch(1);
    layout->addLayout(order);

    comparison_ = new QPushButton(QStringLiteral("Before / after GIF…"), group);
    connect(comparison_, &QPushButton::clicked, this, &SelectionDetails::openComparison);
    layout->addWidget(comparison_, 0, Qt::AlignLeft);

    layout->addWidget(InspectorParts::note(QStringLiteral("Solid covers stay above images."), selectionCaptionPixels, group));
    return group;
}

QWidget* SelectionDetails::calloutContent()
{
    QVBoxLayout* layout = nullptr;
    QWidget* group = selectionGroup(this, layout);

    auto* header = new QHBoxLayout;
    auto* title = InspectorParts::secondaryText(QStringLiteral("Magnification"), selectionCaptionPixels, group);
    // Replaces the placeholder colour that secondaryText sets, keeping its size and plain-text
    // format.
    title->setForegroundRole(QPalette::WindowText);
    magnification_ = InspectorParts::secondaryText(QString(), selectionCaptionPixels, group);
    magnification_->setForegroundRole(QPalette::WindowText);
    header->addWidget(title);
    header->addStretch(1);
    header->addWidget(magnification_);
    layout->addLayout(header);

    // The slider has no title of its own: the row above names it and shows the callout's zoom.
    zoom_ = new SliderRow(QString(), 1.5, 8, 0.5, QString(), group);
    zoom_->slider()->setAccessibleName(QStringLiteral("Magnification"));
    connect(zoom_, &SliderRow::gestureBegan, this, [this] {
        // As with opacity, the undo step is taken once when the drag begins, and only with a
        // callout selected.
        if (doc_.selectedMagnifier()) doc_.checkpoint();
    });
    connect(zoom_, &SliderRow::valueEdited, this, [this](double zoom) { doc_.setMagnifierZoom(zoom, false); });
    layout->addWidget(zoom_);

    source_ = new QPushButton(group);
    connect(source_, &QPushButton::clicked, this, &SelectionDetails::toggleSourceChoice);
    layout->addWidget(source_, 0, Qt::AlignLeft);

    layout->addWidget(InspectorParts::note(
        QStringLiteral("Move the callout without moving its source. Alt-click to choose a different detail."),
        selectionCaptionPixels, group));
    return group;
}

void SelectionDetails::showAnnotation(const Annotation& annotation)
{
    annotation_ = annotation;
    refresh();
}

void SelectionDetails::refresh()
{
    // A committed width can call this before any mark was shown; there is nothing to fill in then.
    if (!annotation_) return;
    section_->titleLabel()->setText(EditTools::label(annotation_->tool));
    const std::optional<Annotation> resizable = doc_.selectedResizable();
    // Without a resizable mark the field falls back to 1, the lowest value of its range.
    width_->setValue(resizable ? resizable->box().width() : 1);

    // For a mark that is neither an image nor a callout both groups are hidden, which leaves the
    // width alone.
    imageGroup_->setVisible(annotation_->tool == EditTool::image);
    opacity_->setValue(opacityPercent(doc_.selectedOverlay()));

    calloutGroup_->setVisible(annotation_->tool == EditTool::magnify);
    magnification_->setText(magnificationText(annotation_->effectiveMagnification(), locale()));
    const std::optional<Annotation> callout = doc_.selectedMagnifier();
    zoom_->setValue(callout ? callout->effectiveMagnification() : 2);
    source_->setText(doc_.choosingMagnifierSource() ? QStringLiteral("Cancel source selection")
                                                    : QStringLiteral("Choose source point"));
}

void SelectionDetails::openComparison()
{
    // Taking the snapshot can throw. The state is then left as it was, so no comparison is set,
    // and the error's description goes to the status line.
    try {
        ComparisonSnapshot snapshot = doc_.comparisonSnapshot();
        state_.setComparison(std::move(snapshot));
    } catch (const std::exception& error) {
        doc_.setInfo(describe(error));
    }
}

void SelectionDetails::toggleSourceChoice()
{
    // The new mode is worked out once, before the document changes, because the message below
    // depends on it as well. The button's own text changes at the next refresh.
    const bool choosing = !doc_.choosingMagnifierSource();
    doc_.setChoosingMagnifierSource(choosing);
    doc_.setInfo(choosing ? QStringLiteral("Click the detail to magnify.") : QStringLiteral("Source selection cancelled."));
}

// An opacity of 0.456 gives 45.6 and reads 46.
double SelectionDetails::opacityPercent(const std::optional<Annotation>& overlay)
{
    return overlay ? std::round(overlay->effectiveOpacity() * 100) : 100;
}

// For 2.3456 the product 2345.6 rounds to 2346, which gives 2.346. The shortest format then adds
// no trailing zeros, so 2.0 reads 2.
QString SelectionDetails::magnificationText(double magnification, const QLocale& locale)
{
    // At most three fraction digits, as a default number format shows.
    const double shown = std::round(magnification * 1000) / 1000;
    return locale.toString(shown, 'g', QLocale::FloatingPointShortest) + QStringLiteral("×");
}

} // namespace vesk
