/*
 * Builds the zoom panel and keeps its widgets in step with the editor model. User input goes
 * straight to the model; the model's change signals all lead to refresh(), which writes the whole
 * panel again from the model. refresh() also notices when another focus point is selected and then
 * starts a background load of a still frame, whose result comes back through another refresh().
 * Each load carries its own cancel flag, shared with the worker, so a newer load, hiding the panel
 * or destroying it drops the old one. Hiding also closes an open gesture and commits typed times.
 */
#include "videoeditor/views/RecordingZoomControls.h"

#include "library/CancellationError.h"
#include "library/InBackground.h"
#include "platform/media/Asset.h"
#include "platform/media/FrameSource.h"
#include "recording/edit/VideoTimecode.h"
#include "ui/Divider.h"
#include "ui/PullDownButton.h"
#include "ui/SliderRow.h"
#include "ui/Switch.h"
#include "ui/Symbols.h"
#include "ui/VeskButtonStyle.h"
#include "videoeditor/model/VideoEditorModel.h"
#include "videoeditor/views/PanelText.h"
#include "videoeditor/views/RecordingZoomFocusPad.h"
#include "videoeditor/views/VideoEditorStyle.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>

namespace vesk {

namespace {

// Fine enough to pass for continuous sliders.
constexpr double zoomSliderStep = 0.001;
// Stand in for the values of a selected zoom while there is none; the sliders that show them are
// hidden then. Both lie inside the ranges of their sliders.
constexpr double defaultScale = 2.0;
constexpr double defaultRamp = 0.35;
// About one frame at 30 frames per second, in seconds.
constexpr double stepWithoutRange = 0.033;
const QSize stillSize(640, 400);

// An empty symbol gives a plain text button. An empty title gives a button with just an icon, so
// its caller has to set an accessible name, as is done for the minus button.
QPushButton* zoomButton(const QString& title, const QString& symbol, QWidget* parent)
{
    auto* button = new QPushButton(title, parent);
    button->setFont(VideoEditorStyle::font(11));
    if (!symbol.isEmpty()) Symbols::apply(button, symbol, 12);
    VeskButtonStyle::apply(button, VeskButtonStyle::Kind::secondary);
    return button;
}

// Pushes the two widgets to the opposite edges of the row. The layout is created without a parent,
// so the caller must add it to another layout, which then owns it.
QHBoxLayout* zoomRow(QWidget* left, QWidget* right)
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(left);
    row->addStretch(1);
    row->addWidget(right);
    return row;
}

} // namespace

// Creates every widget first, then connects the model's signals, then refreshes once. refresh()
// touches nearly all of the widget members, so a widget it uses must exist before those
// connections are made. content_ starts without a parent and passes to the scroll area in
// setWidget().
RecordingZoomControls::RecordingZoomControls(VideoEditorModel& model, QWidget* parent)
    : QScrollArea(parent)
    , model_(model)
    , content_(new QWidget)
{
    setFixedWidth(360);
    setMaximumHeight(650);
    // The content follows the width of the viewport, so the long notes wrap to the fixed panel
    // width instead of running past it, where no horizontal scroll bar could reach them.
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    content_->setFont(VideoEditorStyle::font(12));
    content_->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(content_);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(16);

    // Header: title, line and the switch for all zooms.
    auto* titles = new QWidget(content_);
    auto* titleStack = new QVBoxLayout(titles);
    titleStack->setContentsMargins(0, 0, 0, 0);
    titleStack->setSpacing(3);
    titleStack->addWidget(PanelText::label(tr("Zoom & focus"), 14, titles, PanelText::Tone::primary, QFont::DemiBold));
    titleStack->addWidget(PanelText::label(tr("Guide viewers to the important details."), 11, titles, PanelText::Tone::secondary));
    enabled_ = new Switch(content_);
    enabled_->setAccessibleName(tr("Enable zooms"));
    layout->addLayout(zoomRow(titles, enabled_));

    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    autoZoom_ = zoomButton(tr("Auto zoom"), QStringLiteral("sparkles"), content_);
    addZoom_ = zoomButton(tr("Add zoom"), QStringLiteral("plus"), content_);
    addZoom_->setToolTip(tr("Add a zoom at the playhead, including on recordings without cursor data"));
    actions->addWidget(autoZoom_);
    actions->addWidget(addZoom_);
    actions->addStretch(1);
    layout->addLayout(actions);
    cursorNote_ = PanelText::label(
        tr("For automatic suggestions, enable Editable cursor before recording. You can add zooms manually to this video."),
        10, content_, PanelText::Tone::secondary, QFont::Normal, true);
    layout->addWidget(cursorNote_);

    // Holds the divider and the chooser row together, so that refresh() can hide both at once when
    // there are no clips.
    chooserBlock_ = new QWidget(content_);
    auto* chooserStack = new QVBoxLayout(chooserBlock_);
    chooserStack->setContentsMargins(0, 0, 0, 0);
    chooserStack->setSpacing(16);
    chooserStack->addWidget(Divider::make(Qt::Horizontal, chooserBlock_));
    zoomChooser_ = new PullDownButton(tr("Choose zoom"), chooserBlock_);
    chooserStack->addLayout(zoomRow(new QLabel(tr("Zoom"), chooserBlock_), zoomChooser_));
    layout->addWidget(chooserBlock_);

    // The selected zoom.
    editor_ = new QWidget(content_);
    auto* editorStack = new QVBoxLayout(editor_);
    editorStack->setContentsMargins(0, 0, 0, 0);
    editorStack->setSpacing(16);

    auto* timingGroup = new QVBoxLayout;
    timingGroup->setSpacing(8);
    timing_ = PanelText::label({}, 11, editor_);
    VideoEditorStyle::tertiaryText(timing_);
    timingGroup->addLayout(
        zoomRow(PanelText::label(tr("Original timing"), 11, editor_, PanelText::Tone::secondary), timing_));
    auto* fields = new QHBoxLayout;
    fields->setSpacing(8);
    fields->addWidget(PanelText::label(tr("In"), 11, editor_, PanelText::Tone::secondary));
    startField_ = timeField(tr("Zoom start in original recording"), editor_);
    fields->addWidget(startField_);
    fields->addWidget(PanelText::label(tr("Out"), 11, editor_, PanelText::Tone::secondary));
    endField_ = timeField(tr("Zoom end in original recording"), editor_);
    fields->addWidget(endField_);
    timingGroup->addLayout(fields);
    editorStack->addLayout(timingGroup);
    // textEdited fires for typing but not for setText(), so refresh() can write these fields
    // without sending the text back to the model.
    connect(startField_, &QLineEdit::textEdited, &model_, &VideoEditorModel::setZoomStartText);
    connect(endField_, &QLineEdit::textEdited, &model_, &VideoEditorModel::setZoomEndText);

    // The range sets how much of the frame stays in view: 1 / 1.25 is 80 percent of its width and
    // height at the low end, 1 / 4 is 25 percent at the high end.
    scale_ = effectSlider(tr("Zoom"), 1.25, 4.0, QString(QChar(0x00D7)), editor_);
    connect(scale_, &SliderRow::valueEdited, &model_, &VideoEditorModel::changeZoomScale);
    editorStack->addWidget(scale_);
    ramp_ = effectSlider(tr("Ease in / out"), 0.1, 1.0, QStringLiteral(" s"), editor_);
    connect(ramp_, &SliderRow::valueEdited, &model_, &VideoEditorModel::changeZoomRamp);
    editorStack->addWidget(ramp_);
    editorStack->addWidget(Divider::make(Qt::Horizontal, editor_));

    focusChooser_ = new PullDownButton({}, editor_);
    focusChooser_->setFont(VideoEditorStyle::monospaced(12));
    editorStack->addLayout(zoomRow(new QLabel(tr("Focus point"), editor_), focusChooser_));

    pad_ = new RecordingZoomFocusPad(editor_);
    pad_->setFixedHeight(166);
    padStatus_ = PanelText::label({}, 10, pad_, PanelText::Tone::secondary);
    padStatus_->setAlignment(Qt::AlignCenter);
    // The label lies on top of the pad through the pad's layout. Letting mouse events pass through
    // keeps the focus point draggable while the status text is shown.
    padStatus_->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* padLayout = new QVBoxLayout(pad_);
    padLayout->addWidget(padStatus_);
    // The point holds fractions of the frame from 0 to 1, not pixels, so it does not depend on the
    // size of the pad.
    connect(pad_, &RecordingZoomFocusPad::changed, this, [this](QPointF point) { model_.changeZoomFocus(point.x(), point.y()); });
    connect(pad_, &RecordingZoomFocusPad::editing, this, &RecordingZoomControls::dragEditing);
    editorStack->addWidget(pad_);

    auto* focusActions = new QHBoxLayout;
    focusActions->setSpacing(8);
    addFocus_ = zoomButton(tr("Add at playhead"), {}, editor_);
    addFocus_->setToolTip(tr("Place the playhead inside this zoom to add a new pan destination"));
    removeFocus_ = zoomButton({}, QStringLiteral("minus"), editor_);
    removeFocus_->setToolTip(tr("Remove selected focus point"));
    removeFocus_->setAccessibleName(tr("Remove selected focus point"));
    focusActions->addWidget(addFocus_);
    focusActions->addWidget(removeFocus_);
    focusActions->addStretch(1);
    editorStack->addLayout(focusActions);
    editorStack->addWidget(PanelText::label(
        tr("Drag to place the focus. The outline shows the view at full zoom. Focus times refer to the original recording."),
        10, editor_, PanelText::Tone::secondary, QFont::Normal, true));

    auto* removeZoom = zoomButton(tr("Remove zoom"), {}, editor_);
    moreActions_ = new PullDownButton({}, editor_);
    moreActions_->setIndicatorShown(false);
    Symbols::apply(moreActions_, QStringLiteral("ellipsis"));
    moreActions_->setToolTip(tr("More zoom actions"));
    moreActions_->setAccessibleName(tr("More zoom actions"));
    QAction* removeAll = moreActions_->pullDownMenu()->addAction(tr("Remove all zooms"));
    editorStack->addLayout(zoomRow(removeZoom, moreActions_));
    layout->addWidget(editor_);

    emptyLine_ = PanelText::label(
        tr("Add a zoom at the playhead or generate suggestions from your recorded clicks. Each zoom stays editable."),
        12, content_, PanelText::Tone::secondary, QFont::Normal, true);
    layout->addWidget(emptyLine_);
    layout->addWidget(PanelText::label(tr("Zooms affect the whole video, including an embedded webcam. Exports and Cloud "
                                          "shares include them; copying the original MP4 does not."),
                                       10, content_, PanelText::Tone::secondary, QFont::Normal, true));
    layout->addStretch(1);
    // Hands content_ over to the scroll area. Its layout has to be set before this call, or the
    // scroll area would not show it.
    setWidget(content_);

    // By the time clicked arrives the switch has already flipped itself. The explicit refresh()
    // puts it back to what the model holds, even if the model kept its old state and sent no
    // signal.
    connect(enabled_, &QAbstractButton::clicked, this, [this](bool on) {
        model_.setZoomsEnabled(on);
        refresh();
    });
    connect(autoZoom_, &QPushButton::clicked, &model_, &VideoEditorModel::generateZooms);
    connect(addZoom_, &QPushButton::clicked, &model_, &VideoEditorModel::addZoom);
    connect(addFocus_, &QPushButton::clicked, &model_, &VideoEditorModel::addZoomFocus);
    connect(removeFocus_, &QPushButton::clicked, &model_, &VideoEditorModel::removeZoomFocus);
    connect(removeZoom, &QPushButton::clicked, &model_, &VideoEditorModel::removeZoom);
    connect(removeAll, &QAction::triggered, &model_, &VideoEditorModel::removeAllZooms);
    // The menus are filled each time they open, so refresh() does not need to rebuild them when
    // clips or focus points change.
    connect(zoomChooser_->pullDownMenu(), &QMenu::aboutToShow, this, &RecordingZoomControls::fillZoomMenu);
    connect(focusChooser_->pullDownMenu(), &QMenu::aboutToShow, this, &RecordingZoomControls::fillFocusMenu);

    // Playhead moves are in this list because adding a focus point can become possible or
    // impossible with them. refresh() therefore runs very often during playback and has to stay
    // cheap; slow work such as loading a frame belongs behind the check in followFocus().
    for (const auto signal :
         {&VideoEditorModel::zoomsChanged, &VideoEditorModel::selectedZoomIDChanged, &VideoEditorModel::selectedFocusIDChanged,
          &VideoEditorModel::zoomStartTextChanged, &VideoEditorModel::zoomEndTextChanged, &VideoEditorModel::exportingChanged,
          &VideoEditorModel::projectReadFailedChanged, &VideoEditorModel::preparingCanvasChanged,
          &VideoEditorModel::positionChanged, &VideoEditorModel::editsChanged, &VideoEditorModel::loadingChanged})
        connect(&model_, signal, this, &RecordingZoomControls::refresh);
    refresh();
}

// The worker may outlive the panel. Setting the flag lets it stop early, and since it shares
// ownership of the flag it can still read it after the panel is gone.
RecordingZoomControls::~RecordingZoomControls()
{
    cancelPreview();
}

// Typing reaches the model as raw text through the connections made in the constructor; Return in
// either field asks the model to commit the timing. The event filter adds the handling of Escape.
QLineEdit* RecordingZoomControls::timeField(const QString& title, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setPlaceholderText(title);
    field->setAccessibleName(title);
    field->setFont(VideoEditorStyle::monospaced(11));
    field->installEventFilter(this);
    connect(field, &QLineEdit::returnPressed, this, [this] { model_.commitZoomTiming(); });
    return field;
}

SliderRow* RecordingZoomControls::effectSlider(const QString& title, double minimum, double maximum, const QString& unit,
                                               QWidget* parent)
{
    auto* slider = new SliderRow(title, minimum, maximum, zoomSliderStep, unit, parent);
    slider->valueLabel()->setFont(VideoEditorStyle::monospaced(11));
    // The unit is captured by value because the formatter is kept by the slider and runs long
    // after this call has returned.
    slider->setValueFormat([unit](double value) { return PanelText::decimal(value, unit); });
    connect(slider, &SliderRow::gestureBegan, this, [this] { dragEditing(true); });
    connect(slider, &SliderRow::gestureEnded, this, [this] { dragEditing(false); });
    return slider;
}

// Each begin needs its end. If the panel is hidden in the middle of a drag, hideEvent() ends the
// gesture itself.
void RecordingZoomControls::dragEditing(bool active)
{
    if (active) model_.beginZoomGesture();
    else model_.endZoomGesture();
}

bool RecordingZoomControls::eventFilter(QObject* watched, QEvent* event)
{
    // Escape puts the selected zoom's times back into both fields.
    if ((watched == startField_ || watched == endField_) && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        model_.syncZoomFields();
        // Swallows the key, so that Escape does not travel on to a parent that would act on it,
        // for example by closing.
        return true;
    }
    // The base class has to see the other events: QScrollArea filters its own content widget to
    // follow changes of its size and layout.
    return QScrollArea::eventFilter(watched, event);
}

// Rebuilds the list from the current clips, numbered from 1 in track order. clear() deletes the
// old actions, which the menu owns, along with their connections.
void RecordingZoomControls::fillZoomMenu()
{
    QMenu* menu = zoomChooser_->pullDownMenu();
    menu->clear();
    const QList<RecordingZoomClip>& clips = model_.zooms().clips;
    for (qsizetype i = 0; i < clips.size(); ++i) {
        const RecordingZoomClip& clip = clips[i];
        QAction* item = menu->addAction(tr("%1 · %2 – %3")
                                            .arg(qlonglong(i + 1))
                                            .arg(VideoTimecode::string(clip.start), VideoTimecode::string(clip.end)));
        // Keeps the clip's id rather than its index or a reference, as the list may change between
        // opening the menu and choosing an item.
        connect(item, &QAction::triggered, this, [this, id = clip.id] { model_.selectZoom(id, true); });
    }
}

void RecordingZoomControls::fillFocusMenu()
{
    QMenu* menu = focusChooser_->pullDownMenu();
    menu->clear();
    const std::optional<RecordingZoomClip> zoom = model_.selectedZoom();
    // Without a selected zoom the menu stays empty, as it has just been cleared.
    if (!zoom) return;
    for (const RecordingZoomFocus& point : zoom->focus) {
        QAction* item = menu->addAction(VideoTimecode::string(point.time));
        connect(item, &QAction::triggered, this, [this, id = point.id] { model_.selectZoomFocus(id); });
    }
}

// Brings the widgets to the model's state, whichever signal called it. It can run at any time once
// the constructor has created the widgets, and repeating it with an unchanged model starts no new
// load.
void RecordingZoomControls::refresh()
{
    content_->setEnabled(!model_.exporting() && !model_.projectReadFailed());
    const RecordingZoomTrack& track = model_.zooms();
    enabled_->setChecked(track.enabled);
    const bool editable = model_.hasEditableCursor();
    autoZoom_->setEnabled(editable && !model_.preparingCanvas());
    autoZoom_->setToolTip(editable ? tr("Suggest zooms from recorded clicks. Keeps manual adjustments.")
                                   : tr("Record with Editable cursor enabled to suggest zooms from clicks."));
    addZoom_->setEnabled(!model_.preparingCanvas());
    cursorNote_->setVisible(!editable);
    chooserBlock_->setVisible(!track.clips.isEmpty());

    const std::optional<RecordingZoomClip> zoom = model_.selectedZoom();
    editor_->setVisible(zoom.has_value());
    emptyLine_->setVisible(!zoom);
    if (zoom) {
        const auto found = std::find_if(track.clips.begin(), track.clips.end(),
                                        [&](const RecordingZoomClip& clip) { return clip.id == zoom->id; });
        // Turns the index into a position counted from 1: the clip at index 2 of 5 reads "3 of 5".
        // If the selected zoom is not in the track, position 1 is shown.
        const qlonglong position = found == track.clips.end() ? 1 : qlonglong(found - track.clips.begin()) + 1;
        zoomChooser_->setText(tr("%1 of %2").arg(position).arg(qlonglong(track.clips.size())));
    } else {
        zoomChooser_->setText(tr("Choose zoom"));
    }

    timing_->setText(zoom && zoom->automatic ? tr("Automatic") : tr("Manual"));
    // Written only when the text differs, because setText() moves the cursor to the end and clears
    // the field's undo history. While the user types, the model's signal comes back here with the
    // same text and must leave the field alone.
    if (startField_->text() != model_.zoomStartText()) startField_->setText(model_.zoomStartText());
    if (endField_->text() != model_.zoomEndText()) endField_->setText(model_.zoomEndText());
    scale_->setValue(zoom ? zoom->scale : defaultScale);
    ramp_->setValue(zoom ? zoom->ramp : defaultRamp);

    // Has to run before the pad gets its inputs. For a new focus point it clears preview_ and
    // previewFailed_, so the pad and status line below never show the frame or failure of the
    // previous point.
    followFocus();
    const std::optional<RecordingZoomFocus> focus = model_.selectedFocus();
    // Falls back from the focus point's time to the start of the zoom, and to 0 when no zoom is
    // selected.
    focusChooser_->setText(VideoTimecode::string(focus ? focus->time : zoom ? zoom->start : 0));
    pad_->setInputs(preview_, model_.dimensions(), focus ? QPointF(focus->x, focus->y) : QPointF(0.5, 0.5),
                    zoom ? zoom->scale : defaultScale);
    padStatus_->setVisible(preview_.isNull());
    padStatus_->setText(previewFailed_ ? tr("Frame preview unavailable") : tr("Loading original frame…"));
    addFocus_->setEnabled(model_.canAddFocusPoint());
    // Needs two points or more, so the last focus point of a zoom cannot be removed here.
    removeFocus_->setEnabled(zoom && zoom->focus.size() >= 2);
}

QSize RecordingZoomControls::sizeHint() const
{
    // The scroll area's own hint stops at 24 lines of text, far short of the panel's limit.
    const int frame = 2 * frameWidth();
    // Content 420 high gives a hint of 420, and content 800 high is cut to 650 and scrolls. The
    // frame adds nothing as long as the shape is NoFrame.
    return {width(), std::min(content_->sizeHint().height() + frame, maximumHeight())};
}

void RecordingZoomControls::showEvent(QShowEvent* event)
{
    QScrollArea::showEvent(event);
    // Set before the model is touched, because followFocus() loads nothing while the flag is
    // false. The refresh at the end starts the load even when a zoom was already selected and the
    // model sends no signal.
    shown_ = true;
    if (!model_.selectedZoom() && !model_.zooms().clips.isEmpty()) model_.selectZoom(model_.zooms().clips.front().id, false);
    refresh();
}

// The order matters. shown_ is cleared first, so that refreshes set off by the two model calls at
// the end cannot start a new load. Clearing previewKey_ makes the next show load the frame again,
// and the commit keeps times that were typed without pressing Return.
void RecordingZoomControls::hideEvent(QHideEvent* event)
{
    QScrollArea::hideEvent(event);
    shown_ = false;
    cancelPreview();
    previewKey_.reset();
    model_.endZoomGesture();
    model_.commitZoomTiming();
}

// Compares ids, not positions, so dragging a point that keeps its id does not reload the frame on
// each step.
void RecordingZoomControls::followFocus()
{
    if (!shown_) return;
    const std::optional<RecordingZoomFocus> focus = model_.selectedFocus();
    const std::optional<QUuid> key = focus ? std::optional<QUuid>(focus->id) : std::nullopt;
    // The outer optional tells whether a point has been followed since the panel was shown, the
    // inner one whether a point was selected. An empty key is thus different from no key, and
    // "nothing selected" is handled just once.
    if (previewKey_ && *previewKey_ == key) return;
    // Stored before the load starts, so the refresh() after a failed load finds the same key and
    // does not try again. Selecting another point or reopening the panel does.
    previewKey_ = key;
    loadPreview();
}

// With a 10 s source and a 30 fps range, a focus at 10 s gives 10 - 0.033 = 9.967 s, and a focus
// at 4 s stays at 4 s. Without a source duration the end is the focus time itself, so 4 s becomes
// 3.967 s. A range shorter than one frame uses its own duration as the step, and a source shorter
// than the step gives 0.
double RecordingZoomControls::stillTime(double focusTime, std::optional<double> sourceDuration,
                                        const std::optional<VideoTrimRange>& range)
{
    const double end = sourceDuration.value_or(focusTime);
    const double step = range ? std::min(1 / range->frameRate(), range->duration()) : stepWithoutRange;
    return std::min(std::max(end - step, 0.0), focusTime);
}

// Raises the flag and lets go of it without waiting for the worker. Does nothing when no load is
// under way.
void RecordingZoomControls::cancelPreview()
{
    if (previewCancelled_) previewCancelled_->store(true);
    previewCancelled_.reset();
}

void RecordingZoomControls::loadPreview()
{
    cancelPreview();
    preview_ = QImage();
    previewFailed_ = false;
    const std::optional<RecordingZoomFocus> focus = model_.selectedFocus();
    if (focus) {
        const std::optional<double> sourceDuration =
            model_.edits() ? std::optional<double>(model_.edits()->sourceDuration()) : std::nullopt;
        const double time = stillTime(focus->time, sourceDuration, model_.range());
        // A fresh flag for each load, so cancelling an old one can never stop the new one.
        auto cancelled = std::make_shared<std::atomic<bool>>(false);
        previewCancelled_ = cancelled;
        // The returned task is dropped on purpose: a QCoro task starts at once and runs on without
        // its handle.
        loadStill(model_.path(), time, cancelled);
    }
}

// The parameters are taken by value, because the coroutine is still running after the caller's
// variables are gone.
QCoro::Task<> RecordingZoomControls::loadStill(QString path, double time, std::shared_ptr<std::atomic<bool>> cancelled)
{
    // Becomes null if the panel is destroyed during the wait. No member may be used after co_await
    // until this has been checked.
    QPointer<RecordingZoomControls> self(this);
    // Runs away from the interface thread, so it captures copies and the shared flag but not the
    // panel.
    QCoro::Task<QImage> loading = inBackground([path, time, cancelled] {
        const std::function<void()> check = [cancelled] {
            if (cancelled->load()) throw CancellationError();
        };
        media::FrameSource source(media::Asset::probe(path), stillSize);
        return source.frame(media::Time::fromSeconds(time, 60'000), check).image;
    });
    std::optional<QImage> still;
    bool stopped = false;
    try {
        still = co_await std::move(loading);
    } catch (const CancellationError&) {
        // Kept apart from other exceptions, so that a load dropped on purpose is not reported as a
        // failed preview.
        stopped = true;
    } catch (const std::exception&) {
        // No frame: the panel says the preview failed.
    }
    // A panel that went away hears nothing of the load; a newer focus point, or the panel hiding, dropped it.
    if (!self || stopped || cancelled->load()) co_return;
    // The flag is still this load's own: a newer load would have raised it through
    // cancelPreview(), and the function would have returned above.
    previewCancelled_.reset();
    if (still) preview_ = *still;
    else previewFailed_ = true;
    // Hands the image or the failure text to the pad. The key has not changed, so this does not
    // start another load.
    refresh();
}

} // namespace vesk
