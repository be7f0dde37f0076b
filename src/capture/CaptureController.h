#pragma once

#include "capture/CaptureMode.h"
#include "capture/CaptureSettings.h"
#include "capture/FrozenSelection.h"
#include "capture/RegionSelector.h"
#include "library/CancellableTask.h"
#include "platform/screen/ScreenDisplay.h"
#include "platform/screen/ScreenWindow.h"

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QUuid>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace vesk {

class AppModel;
class FrozenSnapshot;

// The one driver of still screenshots: refuses while another capture path is busy, checks screen access,
// gets Vesk's own windows out of the way, lets the user choose an area (or takes the display under the
// pointer, the last area again, a window from the picker, or an area of frozen stills), waits the capture
// delay, grabs one still through the capture filter and hands it to the library. Main thread only.
class CaptureController : public QObject {
    Q_OBJECT
public:
    // The longest wait before a capture, the largest delay the settings offer.
    static constexpr int maximumDelay = 10;

    explicit CaptureController(AppModel& model);
    static CaptureController& shared();
    // The capture settings as the model holds them now.
    static CaptureSettings settingsOf(const AppModel& model);

    // The area selector on screen, if any; other capture paths finish it to cancel their selection.
    QPointer<RegionSelector> selector;
    // The window picker, kept after it closes.
    QPointer<QWidget> picker;
    // True from the moment a screenshot is accepted until its still is taken (or it ends without one); the
    // library saves it after that.
    bool capturing = false;
    // The running freeze-and-capture, if any; cancelling it also closes its selector.
    std::shared_ptr<CancellableTask> frozenTask;
    std::optional<QUuid> frozenSelectionID;

    // Starts a screenshot and returns at once; refusals and failures show only in the status line. Asked for
    // while a still is being taken, the screenshot follows once that one has ended.
    void run(CaptureMode mode);
    // A screenshot runs, the window picker is visible, or an all-in-one capture is under way.
    bool isCapturing() const;
    // Whether the screen can be read; records it, and says what to do when it cannot.
    bool permission();
    // The area selector on every display; the chosen rectangle in global top-left points, or none when
    // the user cancelled or `isCancelled` answers true before the selector is shown. `atRelease` gets the
    // rectangle while the selector still covers the displays, which stays until its task ends (see
    // RegionSelector::atRelease).
    QCoro::Task<std::optional<QRectF>> selectRegion(QString prompt, std::function<bool()> isCancelled = {},
                                                    std::function<QCoro::Task<>(const QRectF&)> atRelease = {});
    // The window picker for these windows (bottom to top, as listed).
    void showWindows(const QList<ScreenWindow>& windows, const QList<ScreenDisplay>& displays);
    // A new "Recognized text" window with the text and a button that copies it again.
    void showText(const QString& text);
    // Cancels a running freeze-and-capture and resumes once it has ended; at once when none runs.
    QCoro::Task<> cancelFrozenCaptureAndWait();
    // Cancels a running freeze-and-capture without waiting; it then ends on its own.
    void cancelFrozenCapture();
    // A screenshot is under way, pressed and waiting for its turn, or its text is still being read for the
    // clipboard.
    bool takingStills() const { return capturing || !pending_.isEmpty() || readingText_ > 0; }
    // For the quit: takes every still pressed so far and resumes once they are taken, each then handed to the
    // library, and the text of a text capture copied; an area let go of before the quit is taken but one still
    // being dragged is cancelled, and presses that would ask for a choice are dropped.
    QCoro::Task<> finishStills();

    // The waits of the capture paths (220 ms, the capture delay, the settle after a selector closes); a
    // cancellable wait ends early when its task is cancelled. Tests replace it.
    std::function<QCoro::Task<>(std::chrono::milliseconds, CancellableTask*)> sleep;
    // Resumes once the input sent before the call has reached the windows, or after a while when that cannot be
    // told. Tests replace it.
    std::function<QCoro::Task<>()> inputHandled;
    // How stills look, from the capture settings.
    CaptureSettings settings() const;

Q_SIGNALS:
    // Every request, before its refusal tests.
    void runRequested(vesk::CaptureMode mode);
    // A screenshot ended, the presses waiting behind it were dropped, or a text capture's text was copied.
    void stillEnded();

private:
    // The refusal tests, then the capture.
    void start(CaptureMode mode);
    // Sets capturing to false and takes the next press made meanwhile.
    void ended();
    int delaySeconds() const;
    QCoro::Task<> screenshot(CaptureMode mode);
    QCoro::Task<> captureWindow(ScreenWindow window);
    QCoro::Task<> frozenCapture(std::shared_ptr<CancellableTask> task, int delay);
    QCoro::Task<std::optional<FrozenSelection>> selectFrozenRegion(const FrozenSnapshot& snapshot,
                                                                   std::shared_ptr<CancellableTask> task);
    void runFrozenCapture();
    void pick(const std::optional<ScreenWindow>& window);
    bool othersIdle() const;
    void showLibrary();
    void fail(const std::exception& error);

    AppModel& model_;
    // Presses made while a still was being taken, in order.
    QList<CaptureMode> pending_;
    // Text captures whose text is still being read.
    int readingText_ = 0;
    // A quit waits for the stills: nothing that asks the user to choose starts meanwhile.
    bool finishing_ = false;
};

} // namespace vesk
