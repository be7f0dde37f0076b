/*
 * Builds its widgets once and then mirrors the model: each connected AppModel signal leads to
 * refresh, which reads the whole state again instead of using what the signal carries. The running
 * time is left to RecordingDurationLabel. The buttons do not touch the widgets; they call the
 * shared Recorder, and the display changes when the model signals. During preparation the stop
 * button means cancel, which refresh shows in its text and stopAndSave decides separately from the
 * recorder's state.
 */
#include "app/RecordingControls.h"

#include "library/AppModel.h"
#include "recording/Recorder.h"
#include "ui/PlainLabel.h"
#include "ui/PlainText.h"
#include "ui/RecordingDurationLabel.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/VeskButtonStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace vesk {

namespace {

QFont sized(QFont font, int pixels, QFont::Weight weight = QFont::Normal)
{
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

// Reads the Active group explicitly, so the colour does not depend on whether the window is
// active. It is a snapshot for drawing the symbol, taken anew at each refresh.
QColor secondary(const QWidget* widget)
{
    return widget->palette().color(QPalette::Active, QPalette::PlaceholderText);
}

void setSecondary(QWidget* label)
{
    // Sets a role and not a colour, so the label follows a later palette change by itself.
    label->setForegroundRole(QPalette::PlaceholderText);
}

const QColor red = QColor::fromRgbF(1.0f, 0.23f, 0.19f);

} // namespace

RecordingControls::RecordingControls(AppModel& model, QWidget* parent)
    : QWidget(parent)
    , model_(model)
{
    setFixedWidth(480);
    setAutoFillBackground(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 18, 18, 18);
    layout->setSpacing(12);

    source_ = new PlainLabel({}, this);
    source_->setFont(sized(font(), 13, QFont::DemiBold));
    layout->addWidget(source_);

    auto* stateRow = new QHBoxLayout;
    stateRow->setSpacing(7);
    countdown_ = new QLabel(this);
    countdown_->setFont(sized(font(), 12, QFont::DemiBold));
    countdown_->setFixedWidth(16);
    QPalette accent = countdown_->palette();
    accent.setColor(QPalette::WindowText, Theme::accent(Theme::schemeOf(this)));
    countdown_->setPalette(accent);
    progress_ = new QProgressBar(this);
    // A range from 0 to 0 puts QProgressBar in its busy mode, which shows activity without a
    // percentage.
    progress_->setRange(0, 0);
    progress_->setTextVisible(false);
    progress_->setFixedSize(16, 6);
    symbol_ = new QLabel(this);
    symbol_->setFixedSize(14, 14);
    state_ = new PlainLabel({}, this);
    state_->setFont(sized(font(), 11));
    state_->setMaximumLineCount(stateLines);
    setSecondary(state_);
    // The casts give the braced list one element type; the three pointer types differ and could
    // not be deduced.
    for (QWidget* widget : {static_cast<QWidget*>(countdown_), static_cast<QWidget*>(progress_),
                            static_cast<QWidget*>(symbol_)}) {
        stateRow->addWidget(widget);
    }
    // Hidden widgets take no room in the row, so the sentence sits next to whichever indicator is
    // visible and gets the remaining width.
    stateRow->addWidget(state_, 1);
    layout->addLayout(stateRow);

    auto* controls = new QHBoxLayout;
    controls->setSpacing(8);
    auto* time = new QVBoxLayout;
    time->setSpacing(2);
    duration_ = new RecordingDurationLabel(model_, this);
    take_ = new QLabel(this);
    take_->setFont(sized(font(), 9));
    setSecondary(take_);
    time->addWidget(duration_);
    time->addWidget(take_);
    controls->addLayout(time);
    // Adds 12 − 8 = 4 to the layout's own spacing, which keeps at least 12 pixels between the time
    // and the buttons. The stretch takes what is left.
    controls->addSpacing(12 - controls->spacing());
    controls->addStretch();

    restart_ = new QPushButton(QStringLiteral("Restart"), this);
    restart_->setIcon(Symbols::icon(QStringLiteral("arrow.counterclockwise")));
    restart_->setToolTip(QStringLiteral("Replace this take after confirmation and a three-second countdown"));
    VeskButtonStyle::apply(restart_, VeskButtonStyle::Kind::secondary);
    pause_ = new QPushButton(this);
    VeskButtonStyle::apply(pause_, VeskButtonStyle::Kind::secondary);
    stop_ = new QPushButton(this);
    VeskButtonStyle::apply(stop_, VeskButtonStyle::Kind::primary);
    for (QPushButton* button : {restart_, pause_, stop_}) controls->addWidget(button);
    layout->addLayout(controls);

    // The recorder is looked up at the click, so building the controls does not need it.
    connect(restart_, &QPushButton::clicked, this, [] { Recorder::shared().requestRestart(); });
    connect(pause_, &QPushButton::clicked, this, [] { Recorder::shared().pauseOrResume(); });
    connect(stop_, &QPushButton::clicked, this, &RecordingControls::stopAndSave);

    // The signals must share one signature, or the braced list would have no common type.
    // statusChanged belongs here because the text during saving is the model's status.
    for (const auto signal : {&AppModel::recordingSourceChanged, &AppModel::recordingRestartCountdownChanged,
                              &AppModel::finalizingRecordingChanged, &AppModel::recordingTransitionChanged,
                              &AppModel::recordingPausedChanged, &AppModel::statusChanged,
                              &AppModel::recordingTakeChanged, &AppModel::preparingRecordingChanged,
                              &AppModel::recordingChanged}) {
        connect(&model_, signal, this, &RecordingControls::refresh);
    }
    // The model does not signal a state it already has, so the first fill is done by hand. Until
    // then the pause and stop buttons have no text.
    refresh();
}

void RecordingControls::refresh()
{
    source_->setText(model_.recordingSource());

    const auto countdown = model_.recordingRestartCountdown();
    // The number shows only from 1 upwards. At 0 the countdown still has a value but the indicator
    // falls through to the busy bar or the symbol.
    const bool counting = countdown && *countdown >= 1;
    // Open from the press: until the first frame the preparation's own sentence stands.
    const bool preparing = !model_.recording() && model_.preparingRecording();
    // Combines the waits that lock Restart and Pause: saving, a transition between states, and
    // preparing a take that is not recording yet.
    const bool busy = model_.finalizingRecording() || model_.recordingTransition() || preparing;
    countdown_->setVisible(counting);
    if (counting) {
        countdown_->setText(QString::number(*countdown));
        countdown_->setAccessibleName(QStringLiteral("Restart in %1 seconds").arg(*countdown));
    }
    // Exactly one of the three indicators is visible: the countdown goes before the busy bar, and
    // the symbol shows only when neither applies.
    progress_->setVisible(!counting && busy);
    symbol_->setVisible(!counting && !busy);
    symbolName_ = model_.recordingPaused() ? QStringLiteral("pause.circle.fill") : QStringLiteral("record.circle.fill");
    symbol_->setPixmap(Symbols::pixmap(symbolName_, 14, model_.recordingPaused() ? secondary(this) : red,
                                       devicePixelRatioF()));

    // Saving says how far it is when it takes a while.
    if (model_.finalizingRecording() || model_.recordingTransition()) {
        state_->setText(model_.status());
    } else if (preparing) {
        // The status line may meanwhile tell of the take before, saved while this one is prepared.
        state_->setText(Recorder::preparingSentence());
    } else if (model_.recordingPaused()) {
        state_->setText(QStringLiteral("Paused · Capture is stopped"));
    } else {
        state_->setText(QStringLiteral("Recording"));
    }

    take_->setText(QStringLiteral("Take %1").arg(model_.recordingTake()));
    restart_->setEnabled(!busy);
    pause_->setEnabled(!busy);
    pause_->setText(model_.recordingPaused() ? QStringLiteral("Resume") : QStringLiteral("Pause"));
    pause_->setIcon(Symbols::icon(model_.recordingPaused() ? QStringLiteral("play.fill") : QStringLiteral("pause.fill")));
    // "Pause" and "Resume" differ in width, so the layout is asked to measure the button again.
    pause_->updateGeometry();
    // Only saving locks this button. It stays usable in a transition, a countdown and the
    // preparation, when Restart and Pause may be locked.
    stop_->setEnabled(!model_.finalizingRecording());
    // Until the take's first picture there is nothing to save: the press cancels, and the button says so.
    stop_->setText(PlainText::label(preparing ? QStringLiteral("Cancel") : QStringLiteral("Stop & save")));
    // Tests whether a countdown exists, not whether it is at least 1, so at 0 the tool tip still
    // speaks of the previous take.
    if (preparing) stop_->setToolTip(QStringLiteral("Cancel this recording before it starts"));
    else stop_->setToolTip(countdown ? QStringLiteral("Keep and save the previous take") : QStringLiteral("Stop and save this recording"));
}

// Asks the recorder itself and not the button's text. A start or preparation under way is
// cancelled only while nothing is recording; a take already running is stopped through the session
// even if one of the two is still set. The early return keeps a cancelled preparation from also
// reaching stop().
void RecordingControls::stopAndSave()
{
    auto& recorder = Recorder::shared();
    if ((recorder.starting || recorder.preparation) && !model_.recording()) {
        recorder.cancelPreparation();
        return;
    }
    recorder.session().stop();
}

} // namespace vesk
