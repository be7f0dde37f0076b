/*
 * Builds a strip of editing controls once and then keeps it matched to a document. A control that
 * edits a mark calls the document, the document's changed signal reaches refresh() through the
 * coalescer, and refresh() puts the resulting state back into the controls. ContextBarContent
 * decides which slots are visible; the values of a mark's options come from the selected
 * annotation or, without one, from the document's own settings.
 */
#include "editor/views/ContextBar.h"

#include "editor/canvas/EditorFocus.h"
#include "editor/document/EditorDocument.h"
#include "editor/views/ArrowStylePicker.h"
#include "editor/views/ColorPalette.h"
#include "editor/views/ContextBarContent.h"
#include "editor/views/CropControls.h"
#include "editor/views/EditorViewState.h"
#include "editor/views/SmartHighlightControls.h"
#include "editor/views/TextStyleControls.h"
#include "library/ImageTools.h"
#include "ui/Divider.h"
#include "ui/HoverPlate.h"
#include "ui/MarkupButtonStyle.h"
#include "ui/PlainLabel.h"
#include "ui/PullDownButton.h"
#include "ui/RefreshCoalescer.h"
#include "ui/SegmentedPicker.h"
#include "ui/Switch.h"
#include "ui/Symbols.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>

#include <cmath>

namespace vesk {

namespace {

QFont barFont(int pixels, QFont::Weight weight = QFont::Normal)
{
    QFont font;
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

QLabel* secondaryLabel(const QString& text, QWidget* parent)
{
    QLabel* label = TextLabel::make(text, 12, QFont::Normal, parent);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

// A row of widgets with the bar's spacing, without margins of its own.
QHBoxLayout* groupRow(QWidget* group, int spacing = 14)
{
    auto* row = new QHBoxLayout(group);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    return row;
}

// A slider over whole steps; the caller maps steps to values.
QSlider* stepSlider(int minimum, int maximum, int width, QWidget* parent)
{
    auto* slider = new QSlider(Qt::Horizontal, parent);
    slider->setRange(minimum, maximum);
    slider->setSingleStep(1);
    slider->setPageStep(1);
    slider->setFixedWidth(width);
    slider->setFocusPolicy(Qt::TabFocus);
    return slider;
}

// Shows or hides a slot; true when it just came back after being hidden.
bool showSlot(QWidget* slot, bool shown)
{
    // Read before setHidden() changes it. isHidden() is the slot's own flag, whereas isVisible()
    // would be false for every slot while the bar itself is not on screen.
    const bool returning = shown && slot->isHidden();
    slot->setHidden(!shown);
    return returning;
}

} // namespace

// Members are initialised in the order the class declares them, and the list leans on that: doc_
// takes over the pointer first and is then the one handed on, since doc is empty after the move,
// and each group widget is made before the children created inside it.
ContextBar::ContextBar(std::shared_ptr<EditorDocument> doc, EditorViewState& state, QWidget* parent)
    : QWidget(parent)
    , doc_(std::move(doc))
    , state_(state)
    , title_(TextLabel::make({}, 11, QFont::DemiBold, this))
    , crop_(new CropControls(doc_, this))
    , marking_(new QWidget(this))
    , palette_(new ColorPalette(*doc_, marking_))
    , smartHighlight_(new SmartHighlightControls(*doc_, marking_))
    , highlightKind_(secondaryLabel({}, marking_))
    , widthMenu_(new PullDownButton({}, marking_))
    , textStyle_(new TextStyleControls(*doc_, marking_))
    , arrowControls_(new QWidget(marking_))
    , arrowStyle_(new ArrowStylePicker(arrowControls_))
    , curve_(new QToolButton)
    , smooth_(new QWidget(marking_))
    , smoothSwitch_(new Switch(smooth_))
    , shapeStyle_(new SegmentedPicker(marking_))
    , note_(new PlainLabel({}, this))
    , smartSelect_(new QWidget(this))
    , tolerance_(stepSlider(0, 64, 130, smartSelect_))
    , regionCrop_(new QPushButton(QStringLiteral("Crop"), smartSelect_))
    , copyArea_(new QPushButton(QStringLiteral("Copy area"), smartSelect_))
    , zoom_(new QWidget(this))
    , zoomSlider_(stepSlider(3, 16, 100, zoom_))
    , zoomValue_(TextLabel::make({}, 12, QFont::Normal, zoom_))
    , space_(new QWidget(this))
    , duplicate_(new QToolButton(this))
    , details_(new QToolButton(this))
    , delete_(new QToolButton(this))
    , refresher_(new RefreshCoalescer([this] { refresh(); }, this))
{
    setObjectName(QStringLiteral("contextBar"));
    setFont(barFont(12));
    setFixedHeight(44);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(22, 0, 22, 0);
    row->setSpacing(14);

    title_->setObjectName(QStringLiteral("contextTitle"));
    title_->setMinimumWidth(48);
    row->addWidget(title_);

    crop_->setObjectName(QStringLiteral("cropGroup"));
    row->addWidget(crop_);

    // The marking group: palette, divider, width menu or highlight slot, and the mark's own options.
    marking_->setObjectName(QStringLiteral("markingGroup"));
    QHBoxLayout* marks = groupRow(marking_);
    marks->addWidget(palette_);
    QFrame* divider = Divider::make(Qt::Vertical, marking_);
    divider->setFixedHeight(18);
    marks->addWidget(divider);
    smartHighlight_->setObjectName(QStringLiteral("smartHighlightControls"));
    marks->addWidget(smartHighlight_);
    highlightKind_->setObjectName(QStringLiteral("highlightKind"));
    marks->addWidget(highlightKind_);

    widthMenu_->setObjectName(QStringLiteral("widthMenu"));
    widthMenu_->setFont(barFont(11));
    widthMenu_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    widthMenu_->setFocusPolicy(Qt::TabFocus);
    marks->addWidget(widthMenu_);
    marks->addWidget(textStyle_);

    arrowControls_->setObjectName(QStringLiteral("arrowControls"));
    QHBoxLayout* arrows = groupRow(arrowControls_);
    arrows->addWidget(arrowStyle_, 0, Qt::AlignVCenter);
    connect(arrowStyle_, &ArrowStylePicker::selectionChanged, this, [this](ArrowStyle style) {
        // Focus is resigned before the document is changed, here and in the other handlers that
        // restyle or duplicate a mark. Keep that order, so that whatever losing the focus sets off
        // directly runs ahead of the change.
        EditorFocus::resign(this);
        doc_->changeArrowStyle(style);
    });
    auto* curvePlate = new HoverPlate(arrowControls_);
    QHBoxLayout* curveRow = groupRow(curvePlate, 0);
    // Made without a parent in the initialiser list because its plate does not exist until here;
    // from now on the plate owns it.
    curve_->setParent(curvePlate);
    curve_->setObjectName(QStringLiteral("curveToggle"));
    curve_->setText(QStringLiteral("Curve"));
    Symbols::apply(curve_, QStringLiteral("point.topleft.down.to.point.bottomright.curvepath"));
    curve_->setFont(barFont(11, QFont::Medium));
    curve_->setCheckable(true);
    curve_->setFocusPolicy(Qt::TabFocus);
    curve_->setToolTip(QStringLiteral("Curve or straighten the arrow. Drag its middle handle or use Alt–arrow keys to adjust the bend."));
    curve_->setAccessibleName(QStringLiteral("Curved arrow"));
    MarkupButtonStyle::apply(curve_);
    // The size hint is taken after the text, symbol, font and style are set, so that it accounts
    // for them.
    curve_->setFixedSize(curve_->sizeHint().width() + 18, 28);
    connect(curve_, &QAbstractButton::clicked, this, [this] {
        // Qt has already flipped the checkable button when clicked arrives, so the old state is
        // read from the style object and the button is put back to it. For a straight arrow the
        // click checks the button, curved is false, the button is unchecked again and the document
        // is asked for true; refresh() then shows the outcome.
        const bool curved = MarkupButtonStyle::of(curve_)->selected();
        curve_->setChecked(curved);
        EditorFocus::resign(this);
        doc_->changeArrowCurve(!curved);
    });
    curveRow->addWidget(curve_);
    arrows->addWidget(curvePlate);
    marks->addWidget(arrowControls_);

    smooth_->setObjectName(QStringLiteral("smoothSwitch"));
    QHBoxLayout* smoothRow = groupRow(smooth_, 6);
    smoothRow->addWidget(TextLabel::make(QStringLiteral("Smooth"), 12, QFont::Normal, smooth_));
    smoothSwitch_->setAccessibleName(QStringLiteral("Smooth"));
    smoothSwitch_->setCheckable(true);
    smoothSwitch_->setFocusPolicy(Qt::TabFocus);
    smooth_->setToolTip(QStringLiteral("Round out hand-drawn strokes. Turn off to keep the original path."));
    // The click carries the switch's new state. setChecked() in refresh() does not emit clicked,
    // so updating the switch does not come back here.
    connect(smoothSwitch_, &QAbstractButton::clicked, this, [this](bool smoothed) {
        EditorFocus::resign(this);
        doc_->changePenSmoothing(smoothed);
    });
    smoothRow->addWidget(smoothSwitch_);
    marks->addWidget(smooth_);

    shapeStyle_->setObjectName(QStringLiteral("shapeStyle"));
    shapeStyle_->setAccessibleName(QStringLiteral("Shape style"));
    shapeStyle_->addSegment(QStringLiteral("Outline"));
    shapeStyle_->addSegment(QStringLiteral("Fill"));
    shapeStyle_->setFixedWidth(130);
    connect(shapeStyle_, &SegmentedPicker::activated, this, [this](int index) {
        EditorFocus::resign(this);
        // Index 1 is "Fill", the second segment added above; refresh() relies on the same order.
        // Only the fill is given here, while chooseWidth() passes its width as the second argument
        // of the same call.
        doc_->changeStyle(std::nullopt, std::nullopt, index == 1);
    });
    marks->addWidget(shapeStyle_);
    row->addWidget(marking_);

    // The hint and note groups share one line of secondary text.
    note_->setObjectName(QStringLiteral("contextNote"));
    note_->setForegroundRole(QPalette::PlaceholderText);
    row->addWidget(note_);

    smartSelect_->setObjectName(QStringLiteral("smartSelectGroup"));
    QHBoxLayout* smart = groupRow(smartSelect_);
    smart->addWidget(secondaryLabel(QStringLiteral("Tolerance"), smartSelect_));
    tolerance_->setObjectName(QStringLiteral("toleranceSlider"));
    tolerance_->setAccessibleName(QStringLiteral("Tolerance"));
    // actionTriggered comes from the user's moves and not from setValue(), so refresh() cannot
    // write its rounded value back to the document. It is emitted before value() is updated, which
    // is why sliderPosition() is read.
    connect(tolerance_, &QSlider::actionTriggered, this, [this] { doc_->setSelectionTolerance(tolerance_->sliderPosition()); });
    smart->addWidget(tolerance_);
    regionCrop_->setObjectName(QStringLiteral("regionCrop"));
    connect(regionCrop_, &QAbstractButton::clicked, this, &ContextBar::cropToRegion);
    smart->addWidget(regionCrop_);
    copyArea_->setObjectName(QStringLiteral("copyArea"));
    connect(copyArea_, &QAbstractButton::clicked, this, &ContextBar::copyArea);
    smart->addWidget(copyArea_);
    row->addWidget(smartSelect_);

    zoom_->setObjectName(QStringLiteral("zoomGroup"));
    QHBoxLayout* zoomRow = groupRow(zoom_);
    zoomRow->addWidget(secondaryLabel(QStringLiteral("Zoom"), zoom_));
    zoomSlider_->setObjectName(QStringLiteral("zoomSlider"));
    zoomSlider_->setAccessibleName(QStringLiteral("Zoom"));
    // Steps are half units: 3 to 16 give zooms of 1.5 to 8. refresh() doubles the zoom to find the
    // step, so 2.5 is step 5.
    connect(zoomSlider_, &QSlider::actionTriggered, this, [this] { doc_->setMagnifierZoom(zoomSlider_->sliderPosition() / 2.0); });
    zoomRow->addWidget(zoomSlider_);
    zoomValue_->setObjectName(QStringLiteral("zoomValue"));
    zoomRow->addWidget(zoomValue_);
    row->addWidget(zoom_);

    space_->setObjectName(QStringLiteral("flexibleSpace"));
    space_->setMinimumWidth(10);
    space_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    row->addWidget(space_);

    duplicate_->setObjectName(QStringLiteral("duplicateButton"));
    Symbols::apply(duplicate_, QStringLiteral("plus.square.on.square"));
    duplicate_->setFocusPolicy(Qt::TabFocus);
    duplicate_->setFixedSize(26, 26);
    duplicate_->setToolTip(QStringLiteral("Duplicate annotation · ")
                           + QKeySequence(Qt::CTRL | Qt::Key_D).toString(QKeySequence::NativeText));
    duplicate_->setAccessibleName(QStringLiteral("Duplicate annotation"));
    MarkupButtonStyle::apply(duplicate_);
    connect(duplicate_, &QAbstractButton::clicked, this, [this] {
        EditorFocus::resign(this);
        doc_->duplicateSelected();
    });
    row->addWidget(duplicate_);

    details_->setObjectName(QStringLiteral("detailsButton"));
    details_->setText(QStringLiteral("Details"));
    Symbols::apply(details_, QStringLiteral("slider.horizontal.3"));
    details_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    details_->setAutoRaise(true);
    details_->setFocusPolicy(Qt::TabFocus);
    connect(details_, &QAbstractButton::clicked, this, [this] {
        state_.setShowDetails(true);
        state_.setShowInspector(true);
    });
    row->addWidget(details_);

    delete_->setObjectName(QStringLiteral("deleteButton"));
    Symbols::apply(delete_, QStringLiteral("trash"));
    delete_->setIcon(Symbols::destructiveIcon(QStringLiteral("trash")));
    delete_->setProperty("destructive", true);
    delete_->setAutoRaise(true);
    delete_->setFocusPolicy(Qt::TabFocus);
    delete_->setToolTip(QStringLiteral("Delete selected annotation"));
    connect(delete_, &QAbstractButton::clicked, this, [this] { doc_->deleteSelected(); });
    row->addWidget(delete_);

    // The direct refresh() that follows fills the bar in without waiting for a first change of the
    // document.
    refresher_->watch(doc_.get(), &EditorDocument::changed);
    refresh();
}

// Reads the document and writes only to the widgets. The width, arrow, smoothing and shape values
// are set only while their slot is asked for; they may be out of date while hidden and are filled
// in by the refresh that shows them.
void ContextBar::refresh()
{
    const ContextBarContent content = ContextBarContent::of(*doc_);
    const std::optional<Annotation> selected = doc_->selectedAnnotation();
    using Group = ContextBarContent::Group;

    title_->setText(content.title);
    // Only a return from hidden calls sync(). While visible, the crop controls follow the document
    // themselves and may hold a half-typed size, which a sync() on every refresh would overwrite.
    if (showSlot(crop_, content.group == Group::crop)) crop_->sync();

    showSlot(marking_, content.group == Group::marking);
    showSlot(smartHighlight_, content.smartHighlightControls);
    showSlot(highlightKind_, !content.highlightKind.isEmpty());
    highlightKind_->setText(content.highlightKind);
    showSlot(widthMenu_, content.widthMenu);
    if (content.widthMenu) {
        const bool text = content.tool == EditTool::text;
        fillWidthMenu(text);
        // Text takes the document's current text size with or without a selection. For other tools
        // a selected mark's width wins over the document's line width: a mark 4 wide shows "4 px"
        // even when the document's width is 10.
        const double value = text ? doc_->currentTextSize() : selected ? selected->width : doc_->lineWidth();
        const QString symbol = text ? QStringLiteral("textformat.size") : QStringLiteral("lineweight");
        if (widthMenu_->property("vesk.symbol").toString() != symbol) Symbols::apply(widthMenu_, symbol, 11);
        widthMenu_->setText(ContextBarContent::widthText(value) + QStringLiteral(" px"));
    }
    showSlot(textStyle_, content.textStyle);
    showSlot(arrowControls_, content.arrowControls);
    if (content.arrowControls) {
        arrowStyle_->setSelection(selected ? selected->arrowStyle.value_or(ArrowStyle::open) : doc_->arrowStyle());
        const bool curved = selected ? selected->arrowControl.has_value() : doc_->curvedArrow();
        curve_->setChecked(curved);
        // The style's flag must follow the checked state, because the click handler reads it as
        // the state before the click.
        MarkupButtonStyle::of(curve_)->setSelected(curved);
    }
    showSlot(smooth_, content.smoothSwitch);
    if (content.smoothSwitch) smoothSwitch_->setChecked(selected ? selected->smoothed.value_or(false) : doc_->smoothPen());
    showSlot(shapeStyle_, content.shapeStyle);
    if (content.shapeStyle) shapeStyle_->setCurrentIndex((selected ? selected->filled.value_or(false) : doc_->shapeFilled()) ? 1 : 0);

    showSlot(note_, !content.note.isEmpty());
    note_->setText(content.note);

    showSlot(smartSelect_, content.group == Group::smartSelect);
    {
        const QSignalBlocker blocker(tolerance_);
        // Rounded to the nearest step for display only: a tolerance of 12.6 shows as 13 while the
        // document keeps 12.6. The braces end the signal blocking straight after.
        tolerance_->setValue(int(std::lround(doc_->selectionTolerance())));
    }
    showSlot(regionCrop_, content.regionButtons);
    showSlot(copyArea_, content.regionButtons);

    showSlot(zoom_, content.zoomGroup);
    {
        const QSignalBlocker blocker(zoomSlider_);
        zoomSlider_->setValue(int(std::lround(doc_->magnifierZoom() * 2)));
    }
    zoomValue_->setText(QLocale().toString(doc_->magnifierZoom()) + QStringLiteral("×"));

    showSlot(space_, content.flexibleSpace);
    showSlot(duplicate_, content.selectionButtons);
    duplicate_->setEnabled(doc_->canDuplicateAnnotation());
    showSlot(details_, content.details);
    showSlot(delete_, content.selectionButtons);
}

void ContextBar::fillWidthMenu(bool text)
{
    // widthMenuKind_ starts at -1, which matches neither 0 for line widths nor 1 for text sizes,
    // so the first call fills the menu. Later calls return at once unless the kind changes, which
    // spares rebuilding the actions on every refresh.
    if (widthMenuKind_ == int(text)) return;
    widthMenuKind_ = int(text);
    QMenu* menu = widthMenu_->pullDownMenu();
    menu->clear();
    for (const int value : text ? ContextBarContent::textSizes() : ContextBarContent::lineWidths()) {
        QAction* item = menu->addAction(QString::number(value) + QStringLiteral(" px"));
        connect(item, &QAction::triggered, this, [this, value] { chooseWidth(value); });
    }
}

void ContextBar::chooseWidth(int value)
{
    EditorFocus::resign(this);
    // The tool is asked for again at the time of the pick, so a selected text mark is resized even
    // while another tool is active. The lambda edits nothing, as only the size is to change.
    if (ContextBarContent::effectiveTool(*doc_) == EditTool::text) {
        doc_->changeTextStyle([](AnnotationTextStyle&) {}, std::nullopt, value);
    } else {
        doc_->changeStyle(std::nullopt, value, std::nullopt);
    }
}

void ContextBar::cropToRegion()
{
    // Without a region this does nothing. refresh() hides the button then, but the method is
    // public and can be called directly.
    if (const auto& region = doc_->regionSelection()) doc_->crop(region->bounds);
}

void ContextBar::copyArea()
{
    // Ends quietly when there is no region, no rendered image or no pixel of the region inside the
    // picture. The clipboard and the info line are written last, so they are untouched in those
    // cases.
    const std::optional<ImageRegions::Selection> region = doc_->regionSelection();
    if (!region) return;
    const std::optional<QImage> rendered = doc_->renderAnnotations(std::nullopt, 1, std::nullopt);
    if (!rendered) return;
    // Whole pixels around the region, inside the picture; nothing outside it is padded in.
    const QRect area = region->bounds.toAlignedRect() & rendered->rect();
    if (area.isEmpty()) return;
    ImageTools::copy(rendered->copy(area));
    doc_->setInfo(QStringLiteral("Copied the selected rectangle, including its visible annotations."));
}

void ContextBar::paintEvent(QPaintEvent*)
{
    // The colour is looked up at each paint, so a change of scheme needs only a repaint.
    QPainter painter(this);
    painter.fillRect(rect(), Theme::surface(Theme::schemeOf(this)));
}

} // namespace vesk
