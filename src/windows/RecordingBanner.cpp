/*
 * Presents a running recording as a strip of widgets whose whole appearance is derived from the
 * model. The constructor builds the widgets once and connects five model signals to refresh, which
 * reduces three flags to one Row and sets texts, visibility and enabled states from it. The click
 * handlers touch no widget: they call the shared Recorder, and the banner follows when the model
 * signals a change.
 */
#include "windows/RecordingBanner.h"

#include "library/AppModel.h"
#include "recording/Recorder.h"
#include "ui/PlainLabel.h"
#include "ui/PlainText.h"
#include "ui/RecordingDurationLabel.h"
#include "ui/Symbols.h"
#include "ui/VeskButtonStyle.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace vesk {

// The order of the tests is the priority. With finalizing and paused both true the result is
// finalizing, so refresh hides the buttons; with paused tested first they would stay up while the
// recording is saved.
RecordingBanner::Row RecordingBanner::row(bool finalizing, bool transition, bool paused)
{
    if (finalizing) return Row::finalizing;
    if (transition) return Row::transition;
    if (paused) return Row::paused;
    return Row::recording;
}

RecordingBanner::StopAction RecordingBanner::stopDecision(bool starting, bool preparing, bool recording)
{
    // A running recording outweighs the start flags: (true, false, false) gives cancelPreparation,
    // while (true, false, true) and (false, false, false) both give stopSession.
    return (starting || preparing) && !recording ? StopAction::cancelPreparation : StopAction::stopSession;
}

QProgressBar* RecordingBanner::busyIndicator(QWidget* parent)
{
    auto* bar = new QProgressBar(parent);
    // A range of 0 to 0 puts a QProgressBar into its busy state, so no value has to be set.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedSize(16, 6);
    return bar;
}

RecordingBanner::RecordingBanner(AppModel& model, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , progress_(busyIndicator(this))
    , symbol_(new QLabel(this))
    , status_(new PlainLabel({}, this))
    , elapsed_(new RecordingDurationLabel(model, this))
    , restart_(new QPushButton(tr("Restart…"), this))
    , pause_(new QPushButton(this))
    , stop_(new QPushButton(PlainText::label(tr("Stop & save")), this))
{
    setObjectName(QStringLiteral("recordingBanner"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(10);
    symbol_->setFixedSize(16, 16);
    row->addWidget(progress_);
    row->addWidget(symbol_);
    status_->setObjectName(QStringLiteral("recordingStatus"));
    row->addWidget(status_);
    elapsed_->setObjectName(QStringLiteral("recordingElapsed"));
    row->addWidget(elapsed_);
    row->addStretch(1);

    restart_->setObjectName(QStringLiteral("restartRecording"));
    VeskButtonStyle::apply(restart_, VeskButtonStyle::Kind::secondary);
    connect(restart_, &QPushButton::clicked, this, [] { Recorder::shared().requestRestart(); });
    pause_->setObjectName(QStringLiteral("pauseRecording"));
    VeskButtonStyle::apply(pause_, VeskButtonStyle::Kind::secondary);
    connect(pause_, &QPushButton::clicked, this, [] { Recorder::shared().pauseOrResume(); });
    stop_->setObjectName(QStringLiteral("stopRecording"));
    VeskButtonStyle::apply(stop_, VeskButtonStyle::Kind::primary);
    connect(stop_, &QPushButton::clicked, this, &RecordingBanner::stop);
    for (QPushButton* button : {restart_, pause_, stop_}) row->addWidget(button);

    // The list deduces one type for all its entries, so a signal added here needs the same
    // signature as the others.
    for (const auto signal : {&AppModel::finalizingRecordingChanged, &AppModel::recordingTransitionChanged,
                              &AppModel::recordingPausedChanged, &AppModel::recordingSourceChanged,
                              &AppModel::statusChanged}) {
        connect(&model_, signal, this, &RecordingBanner::refresh);
    }
    refresh();
}

void RecordingBanner::refresh()
{
    const Row state = row(model_.finalizingRecording(), model_.recordingTransition(), model_.recordingPaused());
    const bool busy = state == Row::finalizing || state == Row::transition;
    progress_->setVisible(busy);
    symbol_->setVisible(!busy);
    const auto mark = [this](const QString& name, const QColor& colour) {
        symbol_->setProperty("vesk.symbol", name);
        symbol_->setPixmap(Symbols::pixmap(name, 16, colour, devicePixelRatioF()));
    };
    // While busy no mark is drawn: the hidden symbol keeps its old pixmap until paused or
    // recording sets a new one.
    if (state == Row::paused) mark(QStringLiteral("pause.circle.fill"), palette().color(QPalette::PlaceholderText));
    if (state == Row::recording) mark(QStringLiteral("record.circle.fill"), QColor::fromRgbF(1.0f, 0.23f, 0.19f));
    switch (state) {
    case Row::finalizing: status_->setText(tr("Saving your recording…")); break;
    case Row::transition: status_->setText(model_.status()); break;
    case Row::paused: status_->setText(tr("Recording paused")); break;
    case Row::recording: status_->setText(model_.recordingSource()); break;
    }
    const bool controls = state != Row::finalizing;
    elapsed_->setVisible(controls);
    for (QPushButton* button : {restart_, pause_, stop_}) button->setVisible(controls);
    // Follows the paused flag and not the Row, so a transition with the flag still set goes on
    // showing Resume.
    pause_->setText(model_.recordingPaused() ? tr("Resume") : tr("Pause"));
    // During a transition restart and pause stay visible but disabled, while stop can still be
    // pressed.
    restart_->setEnabled(!model_.recordingTransition());
    pause_->setEnabled(!model_.recordingTransition());
}

// The paused mark is a pixmap tinted with a palette colour, which Qt cannot recolour by itself, so
// a palette change draws it again.
void RecordingBanner::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) refresh();
}

void RecordingBanner::stop()
{
    Recorder& recorder = Recorder::shared();
    if (stopDecision(recorder.starting, recorder.preparation != nullptr, model_.recording())
        == StopAction::cancelPreparation) {
        recorder.cancelPreparation();
        // The session is left alone when only a start was cancelled.
        return;
    }
    recorder.session().stop();
}

} // namespace vesk
