/*
 * Builds the rows of controls under the preview and keeps them in step with the model. Control
 * handlers call model operations and leave the widgets alone; the model's signals go through
 * `coalescer_` to `refresh`, which reads the state again and updates the rows. The filmstrip is
 * made only when the model first has a range, and a placeholder stands in until then. One piece of
 * state comes from the widgets instead: `editingTime_`, whether a time field has the focus, which
 * holds back undo and redo. The build functions must all have run before the first `refresh`,
 * since it touches widgets from each of them.
 */
#include "videoeditor/views/VideoTrimControls.h"

#include "recording/edit/VideoTimecode.h"
#include "ui/Divider.h"
#include "ui/PlainLabel.h"
#include "ui/PullDownButton.h"
#include "ui/RefreshCoalescer.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/VeskButtonStyle.h"
#include "videoeditor/model/VideoEditorModel.h"
#include "videoeditor/views/PanelText.h"
#include "videoeditor/views/RecordingZoomLane.h"
#include "videoeditor/views/VideoEditorStyle.h"
#include "videoeditor/views/VideoFilmstripView.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace vesk {

namespace {

// Passing the row to the constructor installs the layout on it and gives the row ownership. The
// margins are cleared so that all rows line up with the outer layout's edges.
QHBoxLayout* rowLayout(QWidget* row, int spacing)
{
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// Asks whether the widget would be visible if its parent were. `isVisible` would be false for
// everything until the window is shown, and the comparison would then be wrong.
void setShown(QWidget* widget, bool shown)
{
    if (widget->isVisibleTo(widget->parentWidget()) != shown) widget->setVisible(shown);
}

// Position changes lead to a refresh during playback, so labels whose text is the same are not set
// and laid out again.
void setLabelText(QLabel* label, const QString& text)
{
    if (label->text() != text) label->setText(text);
}

} // namespace

// The coalescer is created in the initialiser list because changes to the palette reach
// `changeEvent`, which uses it, even while the constructor runs.
VideoTrimControls::VideoTrimControls(VideoEditorModel& model, std::function<void()> openZoom, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , openZoom_(std::move(openZoom))
    , coalescer_(new RefreshCoalescer([this] { refresh(); }, this))
{
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(22, 22, 22, 22);
    layout->setSpacing(14);
    layout->addWidget(buildPlaybackRow());
    layout->addWidget(buildEditRow());
    layout->addWidget(buildTimeline());
    zoomLane_ = new RecordingZoomLane(model_, [this] { openZoom_(); }, this);
    zoomLane_->setObjectName(QStringLiteral("zoomLane"));
    // The lane ends where the frames end; `refresh` starts the timeline where the lane starts.
    zoomLane_->setContentsMargins(0, 0, VideoFilmstripView::inset, 0);
    layout->addWidget(zoomLane_);
    layout->addWidget(buildRangeRow());
    QFrame* divider = Divider::make(Qt::Horizontal, this);
    layout->addWidget(divider);
    layout->addWidget(buildStatusRow());

    // The signals whose values `refresh` shows. A new value shown there needs its signal here, or
    // the control stays stale until another one fires. The list is deduced from its elements, so
    // each signal must have the same member pointer type.
    const auto watched = {&VideoEditorModel::rangeChanged,       &VideoEditorModel::editsChanged,
                          &VideoEditorModel::selectedSegmentChanged, &VideoEditorModel::canUndoChanged,
                          &VideoEditorModel::canRedoChanged,     &VideoEditorModel::projectReadFailedChanged,
                          &VideoEditorModel::hasUnsavedEditsChanged, &VideoEditorModel::sourceHasChangedChanged,
                          &VideoEditorModel::zoomsChanged,       &VideoEditorModel::positionChanged,
                          &VideoEditorModel::playingChanged,     &VideoEditorModel::loadingChanged,
                          &VideoEditorModel::preparingCanvasChanged, &VideoEditorModel::canvasPreviewFailedChanged,
                          &VideoEditorModel::canvasMessageChanged, &VideoEditorModel::exportingChanged,
                          &VideoEditorModel::progressChanged,    &VideoEditorModel::startTextChanged,
                          &VideoEditorModel::endTextChanged,     &VideoEditorModel::gifOptionsChanged,
                          &VideoEditorModel::messageChanged,     &VideoEditorModel::hasErrorChanged};
    for (auto signal : watched) coalescer_->watch(&model_, signal);
    // This signal reports focus changes in the whole application; `focusMoved` sorts out those
    // that matter. The connection is kept so that the destructor can cut it.
    focusWatch_ = connect(qApp, &QApplication::focusChanged, this, [this] { focusMoved(); });
    refresh();
}

// Taking the focus away while the widget is taken apart reports a focus change to half-destroyed controls.
VideoTrimControls::~VideoTrimControls()
{
    // Qt would drop the connection only in `~QObject`, which runs after `~QWidget` has deleted the
    // fields that `focusMoved` reads.
    disconnect(focusWatch_);
}

void VideoTrimControls::refreshNow()
{
    coalescer_->flush();
    if (!coalescer_->pending()) refresh();
}

// The button's text and symbol and both labels start empty; `refresh` fills them, so their wording
// is kept in one place.
QWidget* VideoTrimControls::buildPlaybackRow()
{
    auto* row = new QWidget(this);
    row->setObjectName(QStringLiteral("playbackRow"));
    row->setFont(VideoEditorStyle::font(12));
    QHBoxLayout* layout = rowLayout(row, 12);

    play_ = new QToolButton(row);
    play_->setObjectName(QStringLiteral("play"));
    play_->setAutoRaise(true);
    play_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    connect(play_, &QToolButton::clicked, this, [this] { model_.togglePlayback(); });
    layout->addWidget(play_);

    playhead_ = PanelText::label(QString(), 11, row, PanelText::Tone::secondary);
    playhead_->setFont(VideoEditorStyle::monospaced(11, QFont::Medium));
    layout->addWidget(playhead_);
    layout->addStretch(1);

    selectedLength_ = PanelText::label(QString(), 11, row, PanelText::Tone::secondary);
    layout->addWidget(selectedLength_);

    resetMenu_ = new PullDownButton(QString(), row);
    resetMenu_->setObjectName(QStringLiteral("resetMenu"));
    resetMenu_->setIndicatorShown(false);
    resetMenu_->setAutoRaise(true);
    resetMenu_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    Symbols::apply(resetMenu_, QStringLiteral("arrow.counterclockwise"));
    resetMenu_->setToolTip(tr("Reset the selection or restore all removed clips"));
    resetMenu_->setAccessibleName(tr("Reset the selection or restore all removed clips"));
    QAction* reset = resetMenu_->pullDownMenu()->addAction(tr("Reset selection"));
    connect(reset, &QAction::triggered, this, [this] { model_.reset(); });
    // Kept as a member because `refresh` disables this entry on its own, while "Reset selection"
    // depends only on the menu button being enabled.
    restoreAction_ = resetMenu_->pullDownMenu()->addAction(tr("Restore original timeline"));
    connect(restoreAction_, &QAction::triggered, this, [this] { model_.restoreOriginalTimeline(); });
    layout->addWidget(resetMenu_);
    return row;
}

// Parents the button to `editRow_`, which must therefore exist already. A button with a symbol and
// no text takes its help text as accessible name, since a screen reader would have nothing else to
// read.
QPushButton* VideoTrimControls::editButton(const QString& text, const QString& symbol, const QString& help)
{
    auto* button = new QPushButton(text, editRow_);
    Symbols::apply(button, symbol, 12);
    button->setToolTip(help);
    if (text.isEmpty()) button->setAccessibleName(help);
    VeskButtonStyle::apply(button, VeskButtonStyle::Kind::secondary);
    return button;
}

QWidget* VideoTrimControls::buildEditRow()
{
    // Assigned before any button is made, as `editButton` uses it as the parent. `refresh` also
    // disables this row as a whole.
    editRow_ = new QWidget(this);
    editRow_->setObjectName(QStringLiteral("editRow"));
    editRow_->setFont(VideoEditorStyle::font(11));
    QHBoxLayout* layout = rowLayout(editRow_, 8);

    undo_ = editButton(QString(), QStringLiteral("arrow.uturn.backward"), tr("Undo recording edit"));
    undo_->setObjectName(QStringLiteral("undo"));
    connect(undo_, &QPushButton::clicked, this, [this] { model_.undoEdit(); });
    redo_ = editButton(QString(), QStringLiteral("arrow.uturn.forward"), tr("Redo recording edit"));
    redo_->setObjectName(QStringLiteral("redo"));
    connect(redo_, &QPushButton::clicked, this, [this] { model_.redoEdit(); });
    layout->addWidget(undo_);
    layout->addWidget(redo_);

    QFrame* divider = Divider::make(Qt::Vertical, editRow_);
    divider->setFixedHeight(17);
    layout->addSpacing(4);
    layout->addWidget(divider);
    layout->addSpacing(4);

    split_ = editButton(tr("Split"), QStringLiteral("scissors"), tr("Split a clip at the playhead"));
    split_->setObjectName(QStringLiteral("split"));
    connect(split_, &QPushButton::clicked, this, [this] { model_.split(); });
    cut_ = editButton(tr("Cut selection"), QStringLiteral("minus.rectangle"),
                      tr("Remove the selected time range and join the remaining clips"));
    cut_->setObjectName(QStringLiteral("cut"));
    connect(cut_, &QPushButton::clicked, this, [this] { model_.cutSelection(); });
    remove_ = editButton(tr("Remove clip"), QStringLiteral("trash"), QString());
    remove_->setObjectName(QStringLiteral("removeClip"));
    connect(remove_, &QPushButton::clicked, this, [this] { model_.removeSelectedSegment(); });
    layout->addWidget(split_);
    layout->addWidget(cut_);
    layout->addWidget(remove_);
    layout->addSpacing(4);
    layout->addStretch(1);

    clipPicker_ = new PullDownButton(QString(), editRow_);
    clipPicker_->setObjectName(QStringLiteral("clipPicker"));
    clipPicker_->setAutoRaise(true);
    // Qt's menu arrow would sit on the label's last letters.
    clipPicker_->setIndicatorShown(false);
    clipPicker_->setToolTip(tr("Select a clip, including clips too short to click in the timeline"));
    // Keeps the button at the size of its text; the stretch before it takes up the spare width.
    clipPicker_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    layout->addWidget(clipPicker_);
    return editRow_;
}

// Holds the placeholder and, once there is a range, the filmstrip that `refreshTimeline` adds to
// the same layout. One of the two is shown at a time.
QWidget* VideoTrimControls::buildTimeline()
{
    timeline_ = new QWidget(this);
    timeline_->setObjectName(QStringLiteral("timeline"));
    auto* layout = new QVBoxLayout(timeline_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    placeholder_ = new QFrame(timeline_);
    // The style sheet set in `refreshTimeline` selects the frame by this name, so the two must
    // match.
    placeholder_->setObjectName(QStringLiteral("timelinePlaceholder"));
    placeholder_->setFixedHeight(89);
    auto* content = rowLayout(placeholder_, 10);
    spinner_ = new QProgressBar(placeholder_);
    // An empty range makes Qt show a busy indicator instead of a share done.
    spinner_->setRange(0, 0);
    spinner_->setTextVisible(false);
    spinner_->setFixedSize(16, 16);
    placeholderLabel_ = PanelText::label(QString(), 12, placeholder_, PanelText::Tone::secondary);
    content->addStretch(1);
    content->addWidget(spinner_);
    content->addWidget(placeholderLabel_);
    content->addStretch(1);
    layout->addWidget(placeholder_);
    return timeline_;
}

// Needs `rangeRow_` as parent, so that has to be set first. The event filter is what lets Escape
// bring back the selection's times.
QLineEdit* VideoTrimControls::timeField(const QString& label)
{
    auto* field = new QLineEdit(rangeRow_);
    field->setPlaceholderText(label);
    field->setAccessibleName(label);
    field->setFont(VideoEditorStyle::monospaced(11));
    field->setFixedWidth(107);
    field->setToolTip(tr("Seconds, minutes:seconds, or hours:minutes:seconds. Return commits the range."));
    field->installEventFilter(this);
    // Return in either field commits both, as the model already holds the text of each from
    // `textEdited`.
    connect(field, &QLineEdit::returnPressed, this, [this] { model_.commitFields(); });
    return field;
}

QWidget* VideoTrimControls::buildRangeRow()
{
    rangeRow_ = new QWidget(this);
    rangeRow_->setObjectName(QStringLiteral("rangeRow"));
    rangeRow_->setFont(VideoEditorStyle::font(11));
    QHBoxLayout* layout = rowLayout(rangeRow_, 10);

    layout->addWidget(PanelText::label(tr("In"), 11, rangeRow_, PanelText::Tone::secondary));
    startField_ = timeField(tr("Selection start time"));
    startField_->setObjectName(QStringLiteral("startField"));
    // `textEdited` fires for the user's typing but not for `setText`, so the text that `refresh`
    // writes into the field is not sent back to the model.
    connect(startField_, &QLineEdit::textEdited, this, [this](const QString& text) { model_.setStartText(text); });
    layout->addWidget(startField_);
    QLabel* out = PanelText::label(tr("Out"), 11, rangeRow_, PanelText::Tone::secondary);
    // Adds to the layout's spacing, so "Out" stands 20 pixels from the start field and the two
    // pairs read as separate.
    out->setContentsMargins(10, 0, 0, 0);
    layout->addWidget(out);
    endField_ = timeField(tr("Selection end time"));
    endField_->setObjectName(QStringLiteral("endField"));
    connect(endField_, &QLineEdit::textEdited, this, [this](const QString& text) { model_.setEndText(text); });
    layout->addWidget(endField_);
    layout->addStretch(1);
    gifSummary_ = PanelText::label(QString(), 11, rangeRow_, PanelText::Tone::secondary);
    layout->addWidget(gifSummary_);
    return rangeRow_;
}

QWidget* VideoTrimControls::buildStatusRow()
{
    auto* row = new QWidget(this);
    row->setObjectName(QStringLiteral("statusRow"));
    row->setFont(VideoEditorStyle::font(11));
    row->setMinimumHeight(22);
    QHBoxLayout* layout = rowLayout(row, 10);

    progress_ = new QProgressBar(row);
    // Counts in thousandths so that the bar moves more finely than the percentage beside it.
    progress_->setRange(0, 1000);
    progress_->setTextVisible(false);
    progress_->setFixedWidth(110);
    percent_ = PanelText::label(QString(), 11, row, PanelText::Tone::secondary);
    percent_->setFont(VideoEditorStyle::monospaced(11));
    status_ = new PlainLabel(QString(), row);
    status_->setMaximumLineCount(2);
    status_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    layout->addWidget(progress_);
    layout->addWidget(percent_);
    layout->addWidget(status_, 1);
    layout->addSpacing(8);

    cancelExport_ = new QPushButton(tr("Cancel export"), row);
    connect(cancelExport_, &QPushButton::clicked, this, [this] { model_.cancelExport(); });
    reopen_ = PanelText::label(tr("Close and reopen this recording"), 11, row, PanelText::Tone::secondary);
    restore_ = new QPushButton(tr("Restore original timeline"), row);
    connect(restore_, &QPushButton::clicked, this, [this] { model_.restoreOriginalTimeline(); });
    retry_ = new QPushButton(tr("Retry preview"), row);
    connect(retry_, &QPushButton::clicked, this, [this] { model_.retryPreview(); });
    saveState_ = PanelText::label(QString(), 11, row, PanelText::Tone::secondary);
    // All five share the row's right end and `refreshStatus` shows one of them. The list's type is
    // spelled out because buttons and labels are different pointer types and could not be deduced
    // as one.
    for (QWidget* item : std::initializer_list<QWidget*>{cancelExport_, reopen_, restore_, retry_, saveState_}) {
        layout->addWidget(item);
    }
    return row;
}

// Brings the rows up to date from the model, whichever signal asked for it. It can run many times
// a second, so costly or disturbing setters are guarded by a comparison with the present value.
void VideoTrimControls::refresh()
{
    const std::optional<VideoTrimRange>& range = model_.range();
    const bool exporting = model_.exporting();
    const bool preparing = model_.preparingCanvas();
    const bool unusable = model_.projectReadFailed();

    const QColor surface = Theme::surface(Theme::schemeOf(this));
    // The comparison also ends a loop: `setPalette` causes a palette change event, `changeEvent`
    // schedules another refresh, and that one finds the colour already set.
    if (palette().color(QPalette::Window) != surface) {
        QPalette background = palette();
        background.setColor(QPalette::Window, surface);
        setPalette(background);
    }

    // Playback row.
    const bool playing = model_.playing();
    play_->setText(playing ? tr("Pause") : tr("Play selection"));
    const QString symbol = playing ? QStringLiteral("pause.fill") : QStringLiteral("play.fill");
    if (play_->property("vesk.symbol").toString() != symbol) Symbols::apply(play_, symbol);
    play_->setEnabled(range && !exporting && !preparing);
    setLabelText(playhead_, VideoTimecode::string(model_.position()));
    setShown(selectedLength_, range.has_value());
    if (range) setLabelText(selectedLength_, tr("%1 s selected").arg(PanelText::decimal(range->end - range->start, QString())));
    resetMenu_->setEnabled(range && !exporting && !preparing);
    // Restoring is refused for good once the recording or its cursor file is unusable as it stands.
    restoreAction_->setEnabled(!model_.sourceHasChanged() && !model_.pointerReadFailed());

    // Edit row.
    editRow_->setEnabled(!exporting && !preparing && !unusable);
    // `focusMoved` sets these two buttons by the same rule, so a change to the condition belongs
    // in both places.
    undo_->setEnabled(model_.canUndo() && !editingTime_);
    redo_->setEnabled(model_.canRedo() && !editingTime_);
    split_->setEnabled(model_.canSplit());
    cut_->setEnabled(model_.canCut());
    const std::optional<RecordingEdits>& edits = model_.edits();
    // Needs a selected clip and at least two clips, so the last one left cannot be removed.
    remove_->setEnabled(model_.selectedSegment() && edits && edits->segments.size() >= 2);
    refreshClipPicker();

    const bool zooms = !model_.zooms().clips.isEmpty();
    // Must come before `refreshTimeline`, which reads the lane's visibility to work out the
    // timeline's indent.
    setShown(zoomLane_, zooms);
    refreshTimeline();

    // Range row.
    rangeRow_->setEnabled(range && !exporting);
    // `setText` moves the cursor to the end and clears the field's own undo history. Typed text
    // has already gone to the model, so the two normally agree and typing in the middle is not
    // disturbed.
    if (startField_->text() != model_.startText()) startField_->setText(model_.startText());
    if (endField_->text() != model_.endText()) endField_->setText(model_.endText());
    setLabelText(gifSummary_, tr("GIF · up to %1 px · %2 fps")
                                  .arg(QString::number(model_.gifOptions().edge), QString::number(model_.gifOptions().fps)));
    VideoEditorStyle::tertiaryText(gifSummary_);

    refreshStatus();
}

void VideoTrimControls::refreshTimeline()
{
    const std::optional<VideoTrimRange>& range = model_.range();
    if (range) {
        // The filmstrip needs a range to be constructed, so it is made on the first one. After
        // that it is kept and only hidden when the range goes away.
        if (!filmstrip_) {
            filmstrip_ = new VideoFilmstripView(model_, *range, timeline_);
            filmstrip_->setObjectName(QStringLiteral("filmstrip"));
            timeline_->layout()->addWidget(filmstrip_);
        } else {
            filmstrip_->setRange(*range);
        }
        filmstrip_->setEnabled(!model_.exporting() && !model_.preparingCanvas() && !model_.projectReadFailed());
    }
    if (filmstrip_) setShown(filmstrip_, range.has_value());
    setShown(placeholder_, !range);
    // With the lane under it, the timeline's track starts where the lane does: a chip stands under the
    // frames of its time.
    const int indent = zoomLane_->isVisibleTo(this) ? std::max(zoomLane_->laneLeft() - VideoFilmstripView::inset, 0) : 0;
    if (timeline_->layout()->contentsMargins().left() != indent) timeline_->layout()->setContentsMargins(indent, 0, 0, 0);
    const bool loading = model_.loading();
    setShown(spinner_, loading);
    setLabelText(placeholderLabel_, loading ? tr("Loading timeline…") : tr("Timeline unavailable"));
    const QString sheet = QStringLiteral("QFrame#timelinePlaceholder { background: %1; border-radius: 8px; }")
                              .arg(Theme::canvas(Theme::schemeOf(this)).name());
    if (placeholder_->styleSheet() != sheet) placeholder_->setStyleSheet(sheet);
}

void VideoTrimControls::refreshClipPicker()
{
    const std::optional<RecordingEdits>& edits = model_.edits();
    setShown(clipPicker_, edits.has_value());
    // `pickerEdits_` holds the edits the menu was last built from. Without this check a refresh
    // during playback would clear the menu, and with it the entries of a menu the user has open.
    // When the edits go away the picker is only hidden, and its menu still fits if the same edits
    // come back.
    if (!edits || pickerEdits_ == edits) return;
    pickerEdits_ = edits;
    double total = 0;
    for (const RecordingEditSegment& clip : edits->segments) total += clip.length();
    const qsizetype count = edits->segments.size();
    const QString number = QString::number(count);
    clipPicker_->setText(count == 1 ? tr("%1 clip · %2 s").arg(number, PanelText::decimal(total, QString()))
                                    : tr("%1 clips · %2 s").arg(number, PanelText::decimal(total, QString())));
    QMenu* menu = clipPicker_->pullDownMenu();
    menu->clear();
    for (qsizetype i = 0; i < count; ++i) {
        const RecordingEditSegment& clip = edits->segments[i];
        QAction* item = menu->addAction(tr("Clip %1 · %2–%3")
                                            .arg(QString::number(i + 1), VideoTimecode::string(clip.start),
                                                 VideoTimecode::string(clip.end)));
        // Copied into the handler, because `clip` refers into the model's list, which may have
        // changed by the time the entry is chosen.
        const QUuid id = clip.id;
        connect(item, &QAction::triggered, this, [this, id] { model_.selectSegment(id); });
    }
}

// Chooses what the status row says and which single item stands at its right end. The bar and
// percentage keep their last values while hidden.
void VideoTrimControls::refreshStatus()
{
    const bool exporting = model_.exporting();
    setShown(progress_, exporting);
    setShown(percent_, exporting);
    if (exporting) {
        const double progress = model_.progress();
        // Both casts cut off the rest: a progress of 0.457 sets the bar to 457 and the label to
        // 45%.
        progress_->setValue(int(progress * 1000));
        setLabelText(percent_, QString::number(int(progress * 100)) + QStringLiteral("%"));
    }

    const std::optional<QString>& problem = model_.canvasMessage();
    // A canvas problem comes before the note that the preview is being updated, and that before
    // the model's general message.
    const QString text = problem                 ? *problem
                         : model_.preparingCanvas() ? tr("Updating recording preview…")
                                                    : model_.message();
    status_->setText(text);
    const bool red = model_.hasError() || problem.has_value();
    const QColor colour = red ? VideoEditorStyle::red() : palette().color(QPalette::PlaceholderText);
    // Compared first, so that the label's palette is replaced only when the colour really changes.
    if (status_->palette().color(QPalette::WindowText) != colour) {
        QPalette shown = status_->palette();
        shown.setColor(QPalette::WindowText, colour);
        status_->setPalette(shown);
    }
    status_->setProperty("vesk.error", red);

    // The first that applies. A recording or cursor file that cannot be used as it stands can only be
    // reopened: restoring the timeline would be refused.
    enum class Trailing { cancel, reopen, restore, retry, saveState };
    // The order matters when several hold: during an export Cancel is offered even if the source
    // has changed, and Retry appears only if none of the file problems applies.
    const Trailing trailing = exporting                                                   ? Trailing::cancel
                              : model_.sourceHasChanged() || model_.pointerReadFailed() ? Trailing::reopen
                              : model_.projectReadFailed()                               ? Trailing::restore
                              : model_.canvasPreviewFailed()                             ? Trailing::retry
                                                                                         : Trailing::saveState;
    // Each item is compared with the same value, so exactly one of the five is shown.
    setShown(cancelExport_, trailing == Trailing::cancel);
    setShown(reopen_, trailing == Trailing::reopen);
    setShown(restore_, trailing == Trailing::restore);
    setShown(retry_, trailing == Trailing::retry);
    setShown(saveState_, trailing == Trailing::saveState);
    // Set even while the label is hidden, so it is already right when it comes back after an
    // export.
    setLabelText(saveState_, model_.hasUnsavedEdits() ? tr("Unsaved edits") : tr("Edits save automatically"));
    VideoEditorStyle::tertiaryText(saveState_);
}

// Runs for focus changes anywhere in the application and acts only when the focus enters or leaves
// the pair of time fields. Moving from the start field to the end field leaves `editing` true and
// returns early. The buttons are set directly, since no model signal accompanies a focus change.
void VideoTrimControls::focusMoved()
{
    const bool editing = startField_->hasFocus() || endField_->hasFocus();
    if (editing == editingTime_) return;
    editingTime_ = editing;
    undo_->setEnabled(model_.canUndo() && !editingTime_);
    redo_->setEnabled(model_.canRedo() && !editingTime_);
}

bool VideoTrimControls::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == startField_ || watched == endField_) && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        // Escape shows the selection's times again without committing anything or moving the focus.
        if (const std::optional<VideoTrimRange>& range = model_.range()) {
            // The texts go through the model, because `refresh` copies the model's text into the
            // fields and would overwrite anything set on them alone. Only the texts change here;
            // the selection stays as it is.
            model_.setStartText(VideoTimecode::string(range->start));
            model_.setEndText(VideoTimecode::string(range->end));
            refreshNow();
        }
        // Escape is consumed in a time field even when there is no range, so it does not travel on
        // to the widgets above.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void VideoTrimControls::changeEvent(QEvent* event)
{
    // Scheduled instead of run at once, because `refresh` sets palettes itself and would otherwise
    // be entered again from within.
    if (event->type() == QEvent::PaletteChange) coalescer_->schedule();
    QWidget::changeEvent(event);
}

} // namespace vesk
