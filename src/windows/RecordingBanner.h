#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

namespace vesk {

class AppModel;
class PlainLabel;
class RecordingDurationLabel;

// The library's banner of a running recording: what the recorder is doing, the running time, and the
// buttons that restart, pause or resume, and stop it.
class RecordingBanner : public QWidget {
    Q_OBJECT
public:
    // The state the banner shows: the first that holds of saving, a pause or resume under way, paused, and
    // recording.
    enum class Row { finalizing, transition, paused, recording };
    static Row row(bool finalizing, bool transition, bool paused);

    // What "Stop & save" does: a start still under way before the recording runs is cancelled; anything
    // else asks the session to stop and save.
    enum class StopAction { cancelPreparation, stopSession };
    static StopAction stopDecision(bool starting, bool preparing, bool recording);

    // The small indeterminate progress mark of the banners.
    static QProgressBar* busyIndicator(QWidget* parent);

    explicit RecordingBanner(AppModel& model, QWidget* parent = nullptr);

    QProgressBar* progress() const { return progress_; }
    QLabel* symbol() const { return symbol_; }
    PlainLabel* statusText() const { return status_; }
    RecordingDurationLabel* elapsed() const { return elapsed_; }
    QPushButton* restartButton() const { return restart_; }
    QPushButton* pauseButton() const { return pause_; }
    QPushButton* stopButton() const { return stop_; }

    void refresh();
    // The stop decision, applied to the shared recorder.
    void stop();

protected:
    void changeEvent(QEvent* event) override;

private:
    AppModel& model_;
    QProgressBar* progress_;
    QLabel* symbol_;
    PlainLabel* status_;
    RecordingDurationLabel* elapsed_;
    QPushButton* restart_;
    QPushButton* pause_;
    QPushButton* stop_;
};

} // namespace vesk
