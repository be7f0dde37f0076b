#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

namespace vesk {

class AppModel;
class RecordingDurationLabel;

// The content of the floating panel during a recording: what is recorded, its state, the running time and
// take, and Restart, Pause/Resume and "Stop & save". Shows the model's recording state; the buttons call
// the shared recorder.
class RecordingControls : public QWidget {
    Q_OBJECT
public:
    explicit RecordingControls(AppModel& model, QWidget* parent = nullptr);

    QLabel* sourceLabel() const { return source_; }
    QLabel* countdownLabel() const { return countdown_; }
    QProgressBar* progress() const { return progress_; }
    QLabel* symbolLabel() const { return symbol_; }
    QLabel* stateLabel() const { return state_; }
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
    QLabel* source_;
    QLabel* countdown_;
    QProgressBar* progress_;
    QLabel* symbol_;
    QLabel* state_;
    RecordingDurationLabel* duration_;
    QLabel* take_;
    QPushButton* restart_;
    QPushButton* pause_;
    QPushButton* stop_;
    QString symbolName_;
};

} // namespace vesk
