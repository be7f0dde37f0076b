#pragma once

#include "capture/allinone/UnifiedCaptureOptions.h"
#include "capture/allinone/UnifiedCaptureRequest.h"
#include "capture/allinone/UnifiedCaptureScene.h"
#include "library/CancellableTask.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace vesk {

class AppModel;
class CaptureController;
class HiddenWindows;
class UnifiedCaptureProgress;
class UnifiedCaptureSelector;

// The all-in-one capture, from the key press to the hand-off: refuses while another capture path is busy,
// takes Vesk's windows away, freezes every display, lets the user choose in the overlay, counts down, and
// then takes a screenshot or recognises text itself, or hands the request to the recorder or to scrolling
// capture together with the hidden windows. Every way out brings the windows back and returns to idle.
// Main thread only.
class UnifiedCaptureController : public QObject {
    Q_OBJECT
public:
    enum class Phase { idle, preparing, selecting, capturing };

    UnifiedCaptureController(AppModel& model, CaptureController& capture);
    ~UnifiedCaptureController() override;
    static UnifiedCaptureController& shared();

    Phase phase() const { return phase_; }
    void setPhase(Phase phase);
    // The progress card's line.
    const QString& status() const { return status_; }

    // The running capture, if any.
    std::shared_ptr<CancellableTask> task;
    // The overlay while the user chooses.
    QPointer<UnifiedCaptureSelector> selector;
    // The progress card while it shows.
    UnifiedCaptureProgress* progress() const { return progress_; }

    // Starts a capture when nothing captures, or cancels the running one. Refusals are silent.
    void toggle();
    // Cancels the running capture and closes its overlay, without waiting (the progress card's Cancel).
    void cancel();
    // Ends the running capture for a quit and resumes once it has ended; at once when none runs. Input sent
    // before it is let in first: a screenshot or text the user confirmed is taken and saved, a choice still
    // open or a recording or scrolling capture not yet started is cancelled.
    QCoro::Task<> cancelAndWait();

    // The waits (the pause after hiding, the countdown seconds, the settle before a grab); a wait ends
    // early when its task is cancelled. Tests replace these and the steps below.
    std::function<QCoro::Task<>(std::chrono::milliseconds, CancellableTask*)> sleep;
    // Every display frozen and the windows listed; the still of a screenshot or text request.
    std::function<QCoro::Task<UnifiedCaptureScene>(std::function<bool()> isCancelled)> prepare;
    std::function<QCoro::Task<QImage>(UnifiedCaptureRequest request, std::function<bool()> isCancelled)> image;
    // The hand-offs of a recording and a scrolling capture: true when the receiver took the request and
    // the windows, which it shows again when it ends.
    std::function<bool(const UnifiedCaptureRequest&, QList<QPointer<QWidget>> windows)> record;
    std::function<bool(const UnifiedCaptureRequest&, QList<QPointer<QWidget>> windows)> scroll;

Q_SIGNALS:
    void phaseChanged();
    void statusChanged();
    // Every start request, before its refusal tests.
    void startRequested();

private:
    bool othersBusy() const;
    void setStatus(const QString& status);
    QCoro::Task<> run(std::shared_ptr<CancellableTask> task, UnifiedCaptureOptions options);
    // A screenshot or text request's still, with its text: added to the library once the run has ended.
    struct Still {
        UnifiedCaptureRequest request;
        QImage image;
        QString text;
    };
    QCoro::Task<std::optional<Still>> perform(UnifiedCaptureRequest request, std::shared_ptr<CancellableTask> task,
                                              HiddenWindows& hidden);
    QCoro::Task<> store(Still still);
    // Whether a quit ends the request being made, which makes no capture.
    bool dropsAtQuit() const;
    void showProgress();
    void closeProgress();

    AppModel& model_;
    CaptureController& capture_;
    Phase phase_ = Phase::idle;
    // A quit is waiting for the running capture.
    bool quitting_ = false;
    // The kind of the confirmed request being made.
    std::optional<UnifiedCaptureKind> performing_;
    QString status_;
    UnifiedCaptureProgress* progress_ = nullptr;
};

} // namespace vesk
