#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

namespace vesk {

class AppModel;
class PlainLabel;
class RecordingDurationLabel;

// The content of the floating panel during a recording: what is recorded, its state, the running time and
// take, and Restart, Pause/Resume and "Stop & save". Shows the model's recording state; the buttons call
// the shared recorder. The state sentence wraps within the fixed width, and the height follows it.
class RecordingControls : public QWidget {
    Q_OBJECT
public:
    explicit RecordingControls(AppModel& model, QWidget* parent = nullptr);

    // A state sentence longer than this many lines ends in "…", the whole sentence in its tool tip.
    static constexpr int stateLines = 6;

    PlainLabel* sourceLabel() const { return source_; }
    QLabel* countdownLabel() const { return countdown_; }
    QProgressBar* progress() const { return progress_; }
    QLabel* symbolLabel() const { return symbol_; }
    PlainLabel* stateLabel() const { return state_; }
    QLabel* takeLabel() const { return take_; }
    RecordingDurationLabel* durationLabel() const { return duration_; }
    QPushButton* restartButton() const { return restart_; }
    QPushButton* pauseButton() const { return pause_; }
    QPushButton* stopButton() const { return stop_; }
    // The symbol the indicator shows when it shows one: "pause.circle.fill" or "record.circle.fill".
    const QString& symbolName() const { return symbolName_; }

private:
    void refresh();
    void stopAndSave();

    AppModel& model_;
    PlainLabel* source_;
    QLabel* countdown_;
    QProgressBar* progress_;
    QLabel* symbol_;
    PlainLabel* state_;
    RecordingDurationLabel* duration_;
    QLabel* take_;
    QPushButton* restart_;
    QPushButton* pause_;
    QPushButton* stop_;
    QString symbolName_;
};

} // namespace vesk
