/*
 * Builds the cursor panel and keeps it in step with the model. A user's choice goes to change,
 * which edits a copy of the model's pointer options, hands it back and calls refresh; refresh then
 * sets the controls from what the model holds. Size drags are also bracketed by the model's begin
 * and end gesture calls, and hiding the panel ends a gesture as well. Signals for changed options,
 * exporting and a failed project read lead to refresh too.
 */
#include "videoeditor/views/RecordingPointerControls.h"

#include "ui/Divider.h"
#include "ui/SliderRow.h"
#include "ui/Switch.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/VeskButtonStyle.h"
#include "videoeditor/model/VideoEditorModel.h"
#include "videoeditor/views/PanelText.h"
#include "videoeditor/views/VideoEditorStyle.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace vesk {

namespace {

// Fine enough to pass for a continuous slider over 0.75...3.
constexpr double pointerSizeStep = 0.001;

} // namespace

// Two nested groups control what can be used. content_ holds the whole panel, while cursorGroup_
// inside it holds style, size and smoothing, which matter only for a visible cursor. The click
// highlight sits outside cursorGroup_, so it stays adjustable while the cursor is hidden.
RecordingPointerControls::RecordingPointerControls(VideoEditorModel& model, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , content_(new QWidget(this))
    , visible_(new Switch(content_))
    , cursorGroup_(new QWidget(content_))
    , style_(new QComboBox(cursorGroup_))
    , size_(new SliderRow(tr("Size"), 0.75, 3.0, pointerSizeStep, {}, cursorGroup_))
    , smooth_(new Switch(cursorGroup_))
    , clicks_(new Switch(content_))
{
    setFixedWidth(310);
    setFont(VideoEditorStyle::font(12));
    setAutoFillBackground(true);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(content_);

    auto* layout = new QVBoxLayout(content_);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(18);

    auto* header = new QHBoxLayout;
    header->setSpacing(9);
    auto* symbol = new QLabel(content_);
    Symbols::apply(symbol, QStringLiteral("cursorarrow.motionlines"), 17);
    symbol->setPixmap(Symbols::pixmap(QStringLiteral("cursorarrow.motionlines"), 17, Theme::accent(Theme::schemeOf(this)),
                                      devicePixelRatioF()));
    header->addWidget(symbol, 0, Qt::AlignVCenter);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(3);
    titles->addWidget(PanelText::label(tr("Recorded cursor"), 14, content_, PanelText::Tone::primary, QFont::DemiBold));
    titles->addWidget(PanelText::label(tr("Adjust it without recording again."), 11, content_, PanelText::Tone::secondary));
    header->addLayout(titles);
    header->addStretch(1);
    layout->addLayout(header);
    layout->addWidget(Divider::make(Qt::Horizontal, content_));
    layout->addLayout(switchRow(tr("Show cursor"), visible_));

    auto* group = new QVBoxLayout(cursorGroup_);
    group->setContentsMargins(0, 0, 0, 0);
    group->setSpacing(14);
    auto* styleRow = new QHBoxLayout;
    styleRow->addWidget(new QLabel(tr("Style"), cursorGroup_));
    styleRow->addStretch(1);
    style_->setAccessibleName(tr("Cursor style"));
    // The style is stored as item data, and both directions go through it, so the rows can be
    // reordered without changing what they mean.
    style_->addItem(tr("Arrow"), int(RecordingPointerOptions::Style::arrow));
    style_->addItem(tr("Dot"), int(RecordingPointerOptions::Style::dot));
    style_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    styleRow->addWidget(style_);
    group->addLayout(styleRow);
    size_->setFont(VideoEditorStyle::font(12));
    size_->valueLabel()->setFont(VideoEditorStyle::monospaced(12));
    size_->setValueFormat([](double size) { return PanelText::decimal(size, QString(QChar(0x00D7))); });
    size_->slider()->setAccessibleName(tr("Cursor size"));
    group->addWidget(size_);
    group->addLayout(switchRow(tr("Smooth movement"), smooth_));
    layout->addWidget(cursorGroup_);

    layout->addWidget(Divider::make(Qt::Horizontal, content_));
    layout->addLayout(switchRow(tr("Highlight clicks"), clicks_));
    layout->addWidget(PanelText::label(tr("Included in exports and Cloud shares. Copying the original MP4 omits cursor effects."),
                                       10, content_, PanelText::Tone::secondary, QFont::Normal, true));
    auto* resetRow = new QHBoxLayout;
    resetRow->addStretch(1);
    auto* reset = new QPushButton(tr("Reset cursor"), content_);
    VeskButtonStyle::apply(reset, VeskButtonStyle::Kind::secondary);
    resetRow->addWidget(reset);
    layout->addLayout(resetRow);

    connect(visible_, &QAbstractButton::clicked, this, [this](bool on) {
        change([on](RecordingPointerOptions& options) { options.visible = on; });
    });
    connect(smooth_, &QAbstractButton::clicked, this, [this](bool on) {
        change([on](RecordingPointerOptions& options) { options.smooth = on; });
    });
    connect(clicks_, &QAbstractButton::clicked, this, [this](bool on) {
        change([on](RecordingPointerOptions& options) { options.clicks = on; });
    });
    // activated comes only from a user's choice. currentIndexChanged would also fire when refresh
    // sets the index and would lead back into change.
    connect(style_, &QComboBox::activated, this, [this](int index) {
        const auto style = RecordingPointerOptions::Style(style_->itemData(index).toInt());
        change([style](RecordingPointerOptions& options) { options.style = style; });
    });
    // A drag is one gesture of the model: one undo step, saved when it ends.
    connect(size_, &SliderRow::gestureBegan, &model_, &VideoEditorModel::beginPointerGesture);
    connect(size_, &SliderRow::valueEdited, this, [this](double size) {
        change([size](RecordingPointerOptions& options) { options.size = size; });
    });
    connect(size_, &SliderRow::gestureEnded, &model_, &VideoEditorModel::endPointerGesture);
    connect(reset, &QPushButton::clicked, this, [this] {
        // The defaults belong to the recording's pointer track. Without a track there is nothing
        // to reset to, and only the refresh runs.
        if (model_.pointerTrack()) model_.changePointer(model_.pointerTrack()->defaultOptions);
        refresh();
    });

    // The braced list needs one common member pointer type, so a signal with other parameters
    // needs its own connect.
    for (const auto signal : {&VideoEditorModel::pointerOptionsChanged, &VideoEditorModel::exportingChanged,
                              &VideoEditorModel::projectReadFailedChanged})
        connect(&model_, signal, this, &RecordingPointerControls::refresh);
    refresh();
}

// The label takes the control's parent as its own, so it is disabled together with the control:
// the smoothing label follows cursorGroup_. The row has no parent until the caller adds it to a
// layout, which then owns it.
QHBoxLayout* RecordingPointerControls::switchRow(const QString& title, Switch* control)
{
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(title, control->parentWidget()));
    row->addStretch(1);
    control->setAccessibleName(title);
    row->addWidget(control);
    return row;
}

// Only the field named by the caller differs in the copy; the model gets a complete set of options
// each time, also for each value of a size drag.
void RecordingPointerControls::change(const std::function<void(RecordingPointerOptions&)>& edit)
{
    RecordingPointerOptions options = model_.pointerOptions();
    edit(options);
    model_.changePointer(options);
    // A refused change shows the model's options again.
    refresh();
}

void RecordingPointerControls::refresh()
{
    const RecordingPointerOptions& options = model_.pointerOptions();
    // Either state alone locks the whole panel, Reset included. Disabling the parent also covers
    // cursorGroup_, whatever its own flag says.
    content_->setEnabled(!model_.exporting() && !model_.projectReadFailed());
    visible_->setChecked(options.visible);
    cursorGroup_->setEnabled(options.visible);
    // findData gives -1 for a style that is not in the list, and the box then shows no selection.
    style_->setCurrentIndex(style_->findData(int(options.style)));
    size_->setValue(options.size);
    smooth_->setChecked(options.smooth);
    clicks_->setChecked(options.clicks);
}

// Runs on each hide, with or without a drag before it, so the model's endPointerGesture also gets
// called when no gesture is open.
void RecordingPointerControls::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // The size row has ended its own drag by now; this closes a gesture left open any other way.
    model_.endPointerGesture();
}

} // namespace vesk
