/*
 * Takes one all-in-one capture from the shortcut to a stored still or a hand-off to the recorder
 * or the scrolling capture. The coroutine run() drives it: it prepares the scene, waits for the
 * user's choice, passes a confirmed request to perform(), and calls store() for a still once the
 * run itself is over. These steps share the task, the phase and a small progress card. Cancelling
 * is cooperative: cancel() marks the task, and the coroutines look at that mark after their waits.
 * The waiting, freezing, grabbing and hand-off steps are function members filled in by the
 * constructor, so they can be replaced.
 */
#include "capture/allinone/UnifiedCaptureController.h"

#include "capture/CaptureController.h"
#include "capture/HiddenWindows.h"
#include "capture/SelectionPanel.h"
#include "capture/allinone/UnifiedCaptureProgress.h"
#include "capture/allinone/UnifiedCaptureSelector.h"
#include "capture/allinone/UnifiedCaptureSource.h"
#include "capture/scrolling/ScrollingCapture.h"
#include "library/AppModel.h"
#include "library/CancellationError.h"
#include "library/ImageTools.h"
#include "library/VeskError.h"
#include "platform/Clipboard.h"
#include "platform/Platform.h"
#include "platform/screen/ScreenGrabber.h"
#include "recording/Recorder.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

#include <algorithm>

namespace vesk {

using namespace std::chrono_literals;

namespace {

const QString preparingStatus = QStringLiteral("Preparing capture…");
const QString cancelledStatus = QStringLiteral("All-in-one capture cancelled.");

// A cancel does not stop a coroutine by itself. Calling this after a wait turns the mark into an
// exception, which unwinds to the handler in run().
void throwIfCancelled(const CancellableTask& task)
{
    if (task.isCancelled()) throw CancellationError();
}

// Whether the freeze builds its stills without Vesk's windows; when the server cannot say, it does not.
bool grabLeavesOutOwnWindows()
{
    try {
        return Platform::screenGrabber().composes();
    } catch (const std::exception&) {
        return false;
    }
}

// What a quit lets a confirmed request make: the stills, taken at once.
bool keptAtQuit(UnifiedCaptureKind kind)
{
    return kind == UnifiedCaptureKind::screenshot || kind == UnifiedCaptureKind::text;
}

RecordingMode recordingMode(const UnifiedCaptureTarget& target)
{
    if (target.asArea()) return RecordingMode::area;
    if (target.asWindow()) return RecordingMode::window;
    return RecordingMode::display;
}

} // namespace

UnifiedCaptureController::UnifiedCaptureController(AppModel& model, CaptureController& capture)
    : model_(model)
    , capture_(capture)
    , status_(preparingStatus)
{
    // With a task, the wait ends at the cancel signal or after the duration, whichever comes
    // first. A task cancelled earlier is not waited for, as its signal has already gone out. The
    // return looks the same in each case, so callers check the task afterwards.
    sleep = [](std::chrono::milliseconds duration, CancellableTask* cancel) -> QCoro::Task<> {
        if (cancel) {
            if (!cancel->isCancelled()) co_await qCoro(cancel, &CancellableTask::cancelRequested, duration);
        } else {
            co_await QCoro::sleepFor(duration);
        }
    };
    prepare = [this](std::function<bool()> isCancelled) {
        return UnifiedCaptureSource::prepare(capture_.settings(), model_.library(), std::move(isCancelled));
    };
    image = [this](UnifiedCaptureRequest request, std::function<bool()> isCancelled) {
        return UnifiedCaptureSource::image(std::move(request), capture_.settings(), model_.library(),
                                           std::move(isCancelled));
    };
    record = [](const UnifiedCaptureRequest& request, QList<QPointer<QWidget>> windows) {
        QList<QWidget*> inherited;
        // The guarded pointers turn null when their widgets are destroyed, so windows that went
        // away during the capture are dropped here.
        for (const QPointer<QWidget>& window : windows) {
            if (window) inherited.append(window);
        }
        return Recorder::shared().start(recordingMode(request.target), request.target, request.options, inherited);
    };
    scroll = [](const UnifiedCaptureRequest& request, QList<QPointer<QWidget>> windows) {
        return ScrollingCapture::shared().start(request.options.axis, request.options.automaticScrolling,
                                                request.target, std::move(windows));
    };
}

UnifiedCaptureController::~UnifiedCaptureController()
{
    // Covers a card still open at destruction. closeProgress() clears the pointer when it
    // schedules a deletion, so no card is deleted twice.
    delete progress_;
}

UnifiedCaptureController& UnifiedCaptureController::shared()
{
    // Created on first use and kept until the process ends, so its destructor does not run during
    // static teardown.
    static auto* instance = new UnifiedCaptureController(AppModel::shared(), CaptureController::shared());
    return *instance;
}

void UnifiedCaptureController::setPhase(Phase phase)
{
    if (phase == phase_) return;
    phase_ = phase;
    Q_EMIT phaseChanged();
}

void UnifiedCaptureController::setStatus(const QString& status)
{
    if (status == status_) return;
    status_ = status;
    Q_EMIT statusChanged();
}

bool UnifiedCaptureController::othersBusy() const
{
    return capture_.isCapturing() || !Recorder::shared().isIdle() || model_.scrolling();
}

void UnifiedCaptureController::toggle()
{
    // The same shortcut starts and stops: in any phase but idle it cancels.
    if (phase_ != Phase::idle) return cancel();
    Q_EMIT startRequested();
    // Tested after the signal, because directly connected slots run inside the emit and may change
    // the answer. The task is checked besides the phase, since perform() goes back to idle for a
    // hand-off while its task still exists. Permission comes last, so it is not asked for when
    // something else already refuses.
    if (task || othersBusy() || !capture_.permission()) return;

    setPhase(Phase::preparing);
    setStatus(preparingStatus);
    UnifiedCaptureOptions options;
    // A stored delay of -5 becomes 0, which perform() takes as no countdown.
    options.delay = std::clamp(model_.captureDelay(), 0, CaptureController::maximumDelay);
    options.systemAudio = model_.systemAudio();
    options.microphone = model_.microphone();
    // The member must be set before run() is called: the coroutine executes at once up to its
    // first suspension, and compares its task with this member when it ends.
    task = std::make_shared<CancellableTask>();
    run(task, options);
}

void UnifiedCaptureController::cancel()
{
    // The task is marked before the selector finishes, so a run() resumed by the empty answer
    // already finds itself cancelled.
    if (task) task->cancel();
    if (selector) selector->finish(std::optional<UnifiedCaptureRequest>());
}

QCoro::Task<> UnifiedCaptureController::cancelAndWait()
{
    // Keeps a reference of its own, because run() resets the member before it finishes the task.
    const std::shared_ptr<CancellableTask> running = task;
    if (!running) co_return;
    // Set before the first wait, so a request confirmed during that wait meets the quit in
    // perform().
    quitting_ = true;
    if (phase_ == Phase::selecting) {
        // The overlay over a large display handles input well behind the pointer: a Return sent before the
        // quit may not have reached it yet, and is let in first.
        QCoro::Task<> handling = capture_.inputHandled();
        co_await std::move(handling);
    }
    // Still choosing, the user confirmed nothing; a confirmed request stands, but for one that makes no capture.
    const bool choosing = phase_ == Phase::selecting && (!selector || selector->choosing());
    if (phase_ == Phase::preparing || choosing || dropsAtQuit()) cancel();
    co_await running->ended();
    quitting_ = false;
    // A task that was not started here has no clean-up of its own.
    if (task == running) {
        task.reset();
        setPhase(Phase::idle);
    }
}

bool UnifiedCaptureController::dropsAtQuit() const
{
    // A take or a scrolling capture would only be stopped again by the quit, with nothing of it made.
    return quitting_ && performing_ && !keptAtQuit(*performing_);
}

QCoro::Task<> UnifiedCaptureController::run(std::shared_ptr<CancellableTask> task, UnifiedCaptureOptions options)
{
    HiddenWindows hidden;
    std::optional<Still> still;
    try {
        hidden.hide();
        showProgress();
        throwIfCancelled(*task);
        co_await sleep(220ms, task.get());
        throwIfCancelled(*task);
        // The card keeps the keyboard, and with it Escape, until the overlay has it. Only a grab that shows
        // every mapped window makes it leave the screen first, and what it covered repaint.
        if (!grabLeavesOutOwnWindows()) {
            if (progress_) progress_->leaveScreen();
            co_await sleep(120ms, task.get());
            throwIfCancelled(*task);
        }
        // Holds the shared pointer by value, so the check stays valid for as long as the callee
        // keeps it.
        const std::function<bool()> isCancelled = [task] { return task->isCancelled(); };
        QCoro::Task<UnifiedCaptureScene> freezing = prepare(isCancelled);
        const UnifiedCaptureScene scene = co_await freezing;
        throwIfCancelled(*task);

        setPhase(Phase::selecting);
        auto* created = new UnifiedCaptureSelector(model_.showCaptureMagnifier());
        created->setParent(this);
        selector = created;
        // Keys pressed while the freeze held the main thread go to the window that had the focus then: the
        // card leaves only once the overlay is the window that gets them.
        const QMetaObject::Connection focusing =
            connect(qGuiApp, &QGuiApplication::focusWindowChanged, created, [this, created](QWindow* focused) {
                for (const QPointer<SelectionPanel>& panel : created->panels()) {
                    if (panel && panel->windowHandle() == focused) return closeProgress();
                }
            });
        std::optional<UnifiedCaptureRequest> request;
        // A failure is kept until the selector is cleared, the focus connection cut and the card
        // closed. Rethrowing it straight away would skip those steps.
        std::exception_ptr failure;
        try {
            QCoro::Task<std::optional<UnifiedCaptureRequest>> choosing = created->choose(scene, options, task.get());
            request = co_await choosing;
        } catch (...) {
            failure = std::current_exception();
        }
        selector = nullptr;
        disconnect(focusing);
        // Also when the overlay never took the keys: a countdown shows a card of its own.
        closeProgress();
        created->deleteLater();
        if (failure) std::rethrow_exception(failure);
        throwIfCancelled(*task);

        if (!request) {
            model_.setStatus(cancelledStatus);
        } else {
            request->validate();
            QCoro::Task<std::optional<Still>> performing = perform(*request, task, hidden);
            still = co_await std::move(performing);
        }
    } catch (const std::exception& error) {
        // Once the task is cancelled, any error counts as the cancel, since a step broken off
        // halfway may fail with an exception of another type.
        if (task->isCancelled() || dynamic_cast<const CancellationError*>(&error)) {
            model_.setStatus(cancelledStatus);
        } else {
            model_.setStatus(describe(error));
            model_.setIsBusy(false);
        }
    }
    // Success, cancel and failure all come through here. The windows, the phase and the members
    // are settled before finish(), so whoever waits for the task finds the controller ready for a
    // new capture.
    closeProgress();
    hidden.restore();
    selector = nullptr;
    performing_.reset();
    setPhase(Phase::idle);
    // A different task in the member is not this run's to clear.
    if (this->task == task) this->task.reset();
    task->finish();
    // The run ends with its still: the shortcut pressed while it is saved starts the next capture.
    if (!still) co_return;
    QCoro::Task<> storing = store(*std::move(still));
    co_await std::move(storing);
}

QCoro::Task<std::optional<UnifiedCaptureController::Still>> UnifiedCaptureController::perform(
    UnifiedCaptureRequest request, std::shared_ptr<CancellableTask> task, HiddenWindows& hidden)
{
    setPhase(Phase::capturing);
    // Stored before the test below, because dropsAtQuit() reads it. The test catches a quit that
    // began while the request was being confirmed.
    performing_ = request.kind;
    if (dropsAtQuit()) throw CancellationError();
    const int delay = request.options.delay;
    if (delay >= 1) {
        showProgress();
        // A delay of 3 shows 3, 2 and 1 for a second each. A cancel cuts the current second short,
        // and the check after it leaves the loop.
        for (int left = delay; left >= 1; --left) {
            setStatus(QStringLiteral("%1 in %2…").arg(unifiedCaptureKindTitle(request.kind)).arg(left));
            co_await sleep(1s, task.get());
            throwIfCancelled(*task);
        }
    }
    closeProgress();
    co_await sleep(150ms, task.get());
    throwIfCancelled(*task);

    if (request.kind == UnifiedCaptureKind::recording || request.kind == UnifiedCaptureKind::scrolling) {
        // The receiver refuses while an all-in-one capture is under way.
        setPhase(Phase::idle);
        const auto& handOff = request.kind == UnifiedCaptureKind::recording ? record : scroll;
        // A refusal throws before release(), so run() still restores the hidden windows itself.
        // After an accepted hand-off the empty result tells run() that there is nothing to store.
        if (!handOff(request, hidden.windows())) {
            throw VeskError(QStringLiteral("Another capture is busy. Try all-in-one capture again."));
        }
        hidden.release();
        co_return std::nullopt;
    }

    const std::function<bool()> isCancelled = [task] { return task->isCancelled(); };
    QCoro::Task<QImage> grabbing = image(request, isCancelled);
    QImage taken = co_await std::move(grabbing);
    Still still{request, std::move(taken), {}};
    // Recognition belongs to the run and not to store(), so a cancel during it still drops the
    // capture.
    if (request.kind == UnifiedCaptureKind::text) {
        QCoro::Task<QString> recognizing = ImageTools::recognize(still.image);
        still.text = co_await std::move(recognizing);
    }
    // The last point where a cancel discards the still; from here run() goes on to store it.
    throwIfCancelled(*task);
    hidden.restore();
    // Window and display captures leave the remembered region as it was.
    if (const auto* area = request.target.asArea()) model_.lastRegion = area->rect;
    co_return still;
}

// Works after the task has finished, so cancel() no longer reaches it. Its errors end here as a
// status text, because run() has already left its own handler.
QCoro::Task<> UnifiedCaptureController::store(Still still)
{
    try {
        if (still.request.kind == UnifiedCaptureKind::text) {
            // The image is added before the text is looked at, so a capture without any recognized
            // text is still kept.
            QCoro::Task<CaptureItem> adding = model_.add(still.image, QStringLiteral("Text capture"), false, std::nullopt);
            co_await std::move(adding);
            if (still.text.isEmpty()) {
                model_.setStatus(QStringLiteral("No text or QR code found in that capture."));
            } else {
                Platform::clipboard().setText(still.text);
                model_.setStatus(QStringLiteral("Recognized text copied to clipboard."));
                capture_.showText(still.text);
            }
        } else if (const auto* window = still.request.target.asWindow()) {
            const QString title = window->title.isEmpty() ? QStringLiteral("Window capture") : window->title;
            QCoro::Task<CaptureItem> adding = model_.add(still.image, title, true, model_.windowPresentation());
            co_await std::move(adding);
        } else {
            QCoro::Task<CaptureItem> adding = model_.add(still.image, QStringLiteral("Screenshot"), true, std::nullopt);
            co_await std::move(adding);
        }
    } catch (const std::exception& error) {
        model_.setStatus(describe(error));
        model_.setIsBusy(false);
    }
}

void UnifiedCaptureController::showProgress()
{
    // An open card is reused, so a countdown does not put a second one on top.
    if (progress_) return;
    const QScreen* main = QGuiApplication::primaryScreen();
    // Without a primary screen a 1000 × 700 area takes its place. Its centre is (499, 349), so the
    // card's top left corner goes to (319, 301).
    const QRect frame = main ? main->availableGeometry() : QRect(0, 0, 1000, 700);
    progress_ = new UnifiedCaptureProgress(*this);
    progress_->move(frame.center() - QPoint(180, 48));
    progress_->show();
    progress_->raise();
    progress_->activateWindow();
}

void UnifiedCaptureController::closeProgress()
{
    if (!progress_) return;
    progress_->hide();
    // The deletion is deferred because this can run inside a focus change, while Qt is still
    // delivering events around the card. The pointer is cleared at once, so showProgress() can
    // make a new card straight away.
    progress_->deleteLater();
    progress_ = nullptr;
}

} // namespace vesk
