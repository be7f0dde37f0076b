#include "capture/CaptureController.h"

#include "capture/CaptureAppearance.h"
#include "capture/CaptureStill.h"
#include "capture/CaptureWallpaper.h"
#include "capture/FrozenCaptureSource.h"
#include "capture/FrozenSnapshot.h"
#include "capture/HiddenWindows.h"
#include "capture/RecognizedTextView.h"
#include "capture/RegionSelector.h"
#include "capture/WindowPicker.h"
#include "capture/allinone/UnifiedCaptureController.h"
#include "library/AppModel.h"
#include "library/CancellationError.h"
#include "library/ImageTools.h"
#include "library/VeskError.h"
#include "platform/Clipboard.h"
#include "platform/Platform.h"
#include "platform/ScreenAccess.h"
#include "platform/input/InputEventClock.h"
#include "platform/screen/DisplayList.h"
#include "platform/screen/WindowList.h"
#include "recording/Recorder.h"
#include "ui/AppInterface.h"
#include "ui/VeskWindow.h"
#include "ui/WindowRegistry.h"

#include <QCursor>
#include <QFuture>
#include <QGuiApplication>
#include <QPromise>
#include <QScopeGuard>
#include <QScreen>
#include <QTimer>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

#include <cmath>

namespace vesk {

using namespace std::chrono_literals;

namespace {

// Vesk's windows leave the screen this long before a capture, so the windows below can repaint.
constexpr auto hideWait = 220ms;
// Without a compositor the windows under a closed selector repaint only after it is unmapped.
constexpr auto settleWait = 120ms;
// The longest a quit waits for the input sent before it to reach the windows.
constexpr auto inputWait = 5s;

const QString livePrompt = QStringLiteral("Drag to capture · Esc to cancel");
const QString frozenPrompt = QStringLiteral("Screen frozen · Drag to capture these pixels · Esc cancels");

// The pointer in global top-left points: Qt's desktop coordinates counted from the first screen's corner.
QPointF pointerLocation()
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    const QPointF origin = screens.isEmpty() ? QPointF() : QPointF(screens.first()->geometry().topLeft());
    return QPointF(QCursor::pos()) - origin;
}

const ScreenDisplay& displayAt(const QList<ScreenDisplay>& displays, QPointF point)
{
    for (const ScreenDisplay& display : displays) {
        if (display.frame.contains(point)) return display;
    }
    if (displays.isEmpty()) throw VeskError(QStringLiteral("No display is available."));
    return displays.first();
}

// Whole pixels, halves away from zero.
int nearest(double value)
{
    return static_cast<int>(std::round(value));
}

QSize pixelSize(const QRectF& rect, double scale)
{
    return QSize(nearest(scale * rect.width()), nearest(scale * rect.height()));
}

// Whether the area still shows at least one pixel of the display holding its midpoint.
bool onDisplay(const QRectF& area, const QList<ScreenDisplay>& displays)
{
    if (displays.isEmpty()) return true;  // "No display is available." is said later
    const ScreenDisplay& display = displayAt(displays, area.center());
    return !pixelSize(area.intersected(display.frame), display.scale).isEmpty();
}

void throwIfCancelled(const CancellableTask& task)
{
    if (task.isCancelled()) throw CancellationError();
}

// Modes that wait for the user to choose an area or a window before anything is taken.
bool asksForChoice(CaptureMode mode)
{
    return mode == CaptureMode::area || mode == CaptureMode::text || mode == CaptureMode::window
        || mode == CaptureMode::frozenArea;
}

} // namespace

CaptureController::CaptureController(AppModel& model)
    : model_(model)
{
    sleep = [](std::chrono::milliseconds duration, CancellableTask* cancel) -> QCoro::Task<> {
        if (cancel) {
            if (!cancel->isCancelled()) co_await qCoro(cancel, &CancellableTask::cancelRequested, duration);
        } else {
            co_await QCoro::sleepFor(duration);
        }
    };
    inputHandled = []() -> QCoro::Task<> {
        const auto asked = std::chrono::steady_clock::now().time_since_epoch();
        const auto deadline = asked + inputWait;
        while (std::chrono::steady_clock::now().time_since_epoch() < deadline) {
            // The X server stamps in whole milliseconds.
            const std::optional<std::chrono::nanoseconds> heard = InputEventClock::heardUntil();
            if (!heard || *heard >= asked - 1ms) co_return;
            co_await QCoro::sleepFor(10ms);
        }
    };
}

CaptureController& CaptureController::shared()
{
    static auto* instance = new CaptureController(AppModel::shared());
    return *instance;
}

bool CaptureController::isCapturing() const
{
    return capturing || (picker && picker->isVisible())
        || UnifiedCaptureController::shared().phase() != UnifiedCaptureController::Phase::idle;
}

bool CaptureController::othersIdle() const
{
    return Recorder::shared().isIdle() && !model_.scrolling();
}

void CaptureController::run(CaptureMode mode)
{
    Q_EMIT runRequested(mode);
    if (finishing_ && asksForChoice(mode)) return;
    if (capturing) {
        // A press while a still is being taken is a capture of its own, taken once this one has ended; one
        // while the user chooses an area on screen is not.
        if (!selector) pending_.append(mode);
        return;
    }
    start(mode);
}

void CaptureController::start(CaptureMode mode)
{
    if (picker && picker->isVisible()) return;
    if (UnifiedCaptureController::shared().phase() != UnifiedCaptureController::Phase::idle) return;
    if (!othersIdle()) return;
    if (!permission()) return;
    if (mode == CaptureMode::frozenArea) return runFrozenCapture();
    capturing = true;
    screenshot(mode);
}

bool CaptureController::permission()
{
    const bool granted = Platform::screenAccess().preflight();
    model_.setScreenAccess(granted);
    if (!granted) {
        model_.setStatus(ScreenAccess::deniedSentence());
        showLibrary();
    }
    return granted;
}

CaptureSettings CaptureController::settingsOf(const AppModel& model)
{
    CaptureSettings settings;
    settings.cleanDesktop = model.cleanDesktop();
    settings.showMenuBar = model.showMenuBar();
    settings.hideNotificationBanners = model.hideNotificationBanners();
    settings.captureBackground = model.captureBackground();
    settings.includeCursor = model.includeCursor();
    return settings;
}

CaptureSettings CaptureController::settings() const
{
    return settingsOf(model_);
}

void CaptureController::showLibrary()
{
    if (model_.onShowLibrary) model_.onShowLibrary();
}

void CaptureController::ended()
{
    capturing = false;
    if (pending_.isEmpty()) {
        Q_EMIT stillEnded();
        return;
    }
    // From the event loop, once the capture that ended has taken its own last steps.
    QTimer::singleShot(0, this, [this] {
        if (capturing || pending_.isEmpty()) return;
        start(pending_.takeFirst());
        // The others wait for this one; refused, or showing the window picker, it leaves them no turn.
        if (!capturing) {
            pending_.clear();
            Q_EMIT stillEnded();
        }
    });
}

QCoro::Task<> CaptureController::finishStills()
{
    finishing_ = true;
    pending_.removeIf(asksForChoice);
    const QPointer<CaptureController> self(this);
    // The screenshot's own selector (a freeze-and-capture is cancelled by its own check). A selector over a
    // large display paints well behind the pointer: the release of an area the user let go of before the quit
    // may not have reached it yet, and is let in first. Still open after that, it is being dragged or not begun.
    if (selector && !frozenTask) {
        QCoro::Task<> handling = inputHandled();
        co_await std::move(handling);
    }
    while (self && takingStills()) {
        if (selector && !frozenTask) selector->finish(std::nullopt);
        co_await qCoro(this, &CaptureController::stillEnded);
    }
    if (self) finishing_ = false;
}

void CaptureController::fail(const std::exception& error)
{
    model_.setStatus(describe(error));
    model_.setIsBusy(false);
}

QCoro::Task<> CaptureController::screenshot(CaptureMode mode)
{
    HiddenWindows hidden;
    std::optional<CaptureWallpaper> wallpaper;
    const auto restore = [&] {
        wallpaper.reset();  // nothing of it is on screen: dropping it takes it down
        hidden.restore();
        ended();
    };
    const auto failed = [&](const std::exception& error) {
        fail(error);
        showLibrary();
    };
    QImage image;
    try {
        const QList<ScreenDisplay> displays = Platform::displayList().displays();
        if (mode == CaptureMode::window) {
            ended();
            showWindows(Platform::windowList().windows(), displays);
            co_return;
        }

        hidden.hide();
        co_await sleep(hideWait, nullptr);

        std::optional<QRectF> area;
        if (mode == CaptureMode::area || mode == CaptureMode::text) {
            // A quit asked while the stills for the loupe are taken shows no selector.
            std::function<bool()> quitting = [this] { return finishing_; };
            QCoro::Task<std::optional<QRectF>> selecting = selectRegion(livePrompt, std::move(quitting));
            area = co_await std::move(selecting);
            if (!area) {
                restore();
                co_return;
            }
            model_.lastRegion = area;
            if (delaySeconds() < 1) co_await sleep(settleWait, nullptr);
        } else if (mode == CaptureMode::repeatArea) {
            if (!model_.lastRegion) {
                model_.setStatus(QStringLiteral("Capture an area first to repeat it."));
                restore();
                co_return;
            }
            area = model_.lastRegion;
            // A layout change can leave the old area beside every display; grabbing it would give no pixels.
            if (!onDisplay(*area, displays)) {
                model_.setStatus(
                    QStringLiteral("The last area is no longer on a display. Capture an area first to repeat it."));
                restore();
                co_return;
            }
        }

        if (delaySeconds() >= 1) co_await sleep(std::chrono::seconds(delaySeconds()), nullptr);

        const ScreenDisplay display = displayAt(displays, area ? area->center() : pointerLocation());
        const CaptureSettings captureSettings = settings();
        wallpaper = co_await CaptureWallpaper::prepare(display, captureSettings, model_.library());

        // The windows as the grab finds them: Vesk's, hidden above, are off the screen and leave nothing out.
        CaptureFilter filter = CaptureAppearance::filter(Platform::windowList().windows(), display, false,
                                                         wallpaper ? &*wallpaper : nullptr, captureSettings);
        CaptureConfiguration configuration;
        CaptureAppearance::configure(configuration, captureSettings);
        configuration.showsCursor = model_.includeCursor();
        const QRectF captured = area ? area->intersected(display.frame) : display.frame;
        configuration.size = pixelSize(captured, display.scale);
        if (area) configuration.sourceRect = captured.translated(-display.frame.topLeft());
        QCoro::Task<QImage> grabbing = CaptureStill::capture(std::move(filter), configuration);
        image = co_await std::move(grabbing);
    } catch (const std::exception& error) {
        failed(error);
        restore();
        co_return;
    }
    // The capture has ended once its still is taken: saving it never holds up the next one.
    restore();
    try {
        if (mode == CaptureMode::text) {
            // A quit waits for the text as it waits for the still: the user asked for it on the clipboard.
            ++readingText_;
            const QPointer<CaptureController> self(this);
            const auto read = qScopeGuard([self] {
                if (self && --self->readingText_ == 0 && !self->takingStills()) Q_EMIT self->stillEnded();
            });
            QCoro::Task<CaptureItem> adding = model_.add(image, QStringLiteral("Text capture"), false, std::nullopt);
            co_await std::move(adding);
            const QString text = co_await ImageTools::recognize(image);
            if (text.isEmpty()) {
                model_.setStatus(QStringLiteral("No text or QR code found in that area."));
            } else {
                Platform::clipboard().setText(text);
                model_.setStatus(QStringLiteral("Recognized text copied to clipboard."));
                showText(text);
            }
        } else {
            QCoro::Task<CaptureItem> adding = model_.add(image, QStringLiteral("Screenshot"), true, std::nullopt);
            co_await std::move(adding);
        }
    } catch (const std::exception& error) {
        failed(error);
    }
}

QCoro::Task<std::optional<QRectF>> CaptureController::selectRegion(QString prompt, std::function<bool()> isCancelled,
                                                                   std::function<QCoro::Task<>(const QRectF&)> atRelease)
{
    // Stills of every display, one after another, for the loupe; a display whose still fails has none.
    // Vesk's own windows stay out of them: recording and scrolling select while their panels show.
    HiddenWindows hidden;
    hidden.hide(HiddenWindows::Level::every);
    if (!hidden.windows().isEmpty()) co_await sleep(hideWait, nullptr);
    QHash<quint32, QImage> stills;
    try {
        for (const ScreenDisplay& display : Platform::displayList().displays()) {
            CaptureFilter filter;
            filter.display = display;
            try {
                QCoro::Task<QImage> grabbing = CaptureStill::capture(filter, CaptureConfiguration());
                const QImage still = co_await std::move(grabbing);
                stills.insert(display.id, still);
            } catch (const std::exception&) {
                stills.remove(display.id);
            }
        }
    } catch (const std::exception&) {
        stills.clear();
    }
    hidden.restore();
    if (isCancelled && isCancelled()) co_return std::nullopt;

    auto promise = std::make_shared<QPromise<std::optional<QRectF>>>();
    QFuture<std::optional<QRectF>> chosen = promise->future();
    promise->start();
    auto mine = std::make_shared<QPointer<RegionSelector>>();
    const QPointer<CaptureController> self(this);
    auto* created = new RegionSelector(prompt, stills, std::nullopt, model_.showCaptureMagnifier(),
                                       [self, promise, mine](std::optional<QRectF> rect) {
                                           // A newer selector may have replaced this one; leave it in place.
                                           if (self && self->selector == *mine) self->selector = nullptr;
                                           if (*mine) (*mine)->deleteLater();
                                           promise->addResult(rect);
                                           promise->finish();
                                       });
    created->atRelease = std::move(atRelease);
    created->setParent(this);
    *mine = created;
    selector = created;
    created->show();
    co_return co_await chosen;
}

// Window picking

void CaptureController::showWindows(const QList<ScreenWindow>& windows, const QList<ScreenDisplay>& displays)
{
    auto* window = new VeskWindow;
    window->setWindowTitle(QStringLiteral("Capture a window"));
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    // Choosing often starts with a look at, or a click on, the windows listed: the list stays over them.
    window->setWindowFlag(Qt::WindowStaysOnTopHint);
    const QPointer<CaptureController> self(this);
    auto* view = new WindowPicker(WindowPicker::offered(windows, displays), QStringLiteral("Capture just what matters."),
                                  [self](const std::optional<ScreenWindow>& chosen) {
                                      if (self) self->pick(chosen);
                                  });
    window->setCentralWidget(view);
    AppInterface::shared().apply(window);
    window->centre(QSize(520, 520));
    window->bringToFront();
    picker = window;
}

void CaptureController::pick(const std::optional<ScreenWindow>& window)
{
    if (picker) picker->close();
    if (!window || capturing || !othersIdle()) return;
    capturing = true;
    captureWindow(*window);
}

QCoro::Task<> CaptureController::captureWindow(ScreenWindow window)
{
    QImage image;
    try {
        if (delaySeconds() >= 1) co_await sleep(std::chrono::seconds(delaySeconds()), nullptr);
        else co_await sleep(settleWait, nullptr);  // the picker must be off the screen before the grab
        QCoro::Task<QImage> grabbing = CaptureStill::window(window, model_.includeCursor());
        image = co_await std::move(grabbing);
    } catch (const std::exception& error) {
        fail(error);
        ended();
        co_return;
    }
    ended();  // the still is taken: the next capture may start while this one is saved
    try {
        const QString title = window.title.isEmpty() ? QStringLiteral("Window capture") : window.title;
        const CapturePresentation presentation = model_.windowPresentation();
        QCoro::Task<CaptureItem> adding = model_.add(image, title, true, presentation);
        co_await std::move(adding);
    } catch (const std::exception& error) {
        fail(error);
    }
}

void CaptureController::showText(const QString& text)
{
    auto* window = new VeskWindow;
    window->setWindowTitle(QStringLiteral("Recognized text"));
    window->setCentralWidget(new RecognizedTextView(text));
    window->setMinimumSize(500, 340);
    AppInterface::shared().apply(window);
    window->centre(QSize(560, 450));
    WindowRegistry::shared().keep(window);
    window->bringToFront();
}

int CaptureController::delaySeconds() const
{
    // A stored delay is read as it stands; the wait never exceeds what the settings offer, so a huge
    // value cannot leave the windows hidden for good.
    return std::clamp(model_.captureDelay(), 0, maximumDelay);
}

// Freeze and capture

void CaptureController::runFrozenCapture()
{
    capturing = true;
    const int delay = delaySeconds();
    model_.setFrozenCaptureActive(true);
    frozenTask = std::make_shared<CancellableTask>();
    frozenCapture(frozenTask, delay);
}

QCoro::Task<> CaptureController::frozenCapture(std::shared_ptr<CancellableTask> task, int delay)
{
    HiddenWindows hidden;
    QImage image;
    try {
        throwIfCancelled(*task);
        if (delay >= 1) {
            model_.setFrozenCaptureStatus(QStringLiteral("Freezing in %1 seconds…").arg(delay));
            co_await sleep(std::chrono::seconds(delay), task.get());
            throwIfCancelled(*task);
        }
        model_.setFrozenCaptureStatus(QStringLiteral("Freezing your displays…"));
        hidden.hide();
        co_await sleep(hideWait, task.get());
        throwIfCancelled(*task);
        // Named first: GCC 12 destroys a capturing temporary of a co_await twice, which frees the task early.
        QCoro::Task<FrozenSnapshot> freezing =
            FrozenCaptureSource::freeze(settings(), model_.library(), [task] { return task->isCancelled(); });
        const FrozenSnapshot snapshot = co_await freezing;
        throwIfCancelled(*task);
        model_.setFrozenCaptureStatus(QStringLiteral("Screen frozen. Select an area or press Esc."));

        QCoro::Task<std::optional<FrozenSelection>> selecting = selectFrozenRegion(snapshot, task);
        const std::optional<FrozenSelection> selection = co_await selecting;
        if (selection) {
            throwIfCancelled(*task);
            image = snapshot.crop(*selection);
        }
        throwIfCancelled(*task);
        hidden.restore();
        if (!selection) model_.setStatus(QStringLiteral("Frozen capture cancelled."));
        else model_.lastRegion = selection->rect;
    } catch (const std::exception& error) {
        image = QImage();
        hidden.restore();
        if (task->isCancelled() || dynamic_cast<const CancellationError*>(&error)) {
            model_.setStatus(QStringLiteral("Frozen capture cancelled."));
        } else {
            fail(error);
            showLibrary();
        }
    }
    if (frozenTask == task) frozenTask.reset();
    model_.setFrozenCaptureActive(false);
    task->finish();
    ended();
    // Saved once the run has ended, so that the next capture can start meanwhile.
    if (image.isNull()) co_return;
    try {
        QCoro::Task<CaptureItem> adding = model_.add(image, QStringLiteral("Frozen screenshot"), true, std::nullopt);
        co_await std::move(adding);
    } catch (const std::exception& error) {
        fail(error);
        showLibrary();
    }
}

QCoro::Task<std::optional<FrozenSelection>> CaptureController::selectFrozenRegion(const FrozenSnapshot& snapshot,
                                                                                  std::shared_ptr<CancellableTask> task)
{
    throwIfCancelled(*task);
    const QUuid id = QUuid::createUuid();
    frozenSelectionID = id;

    QHash<quint32, QImage> previews;
    QList<FrozenDisplay> displays;
    for (const FrozenSnapshot::Screen& screen : snapshot.screens()) {
        previews.insert(screen.display.id, screen.image);
        displays.append(screen.display);
    }

    struct Outcome {
        std::optional<QRectF> rect;
        std::optional<quint32> displayID;
        std::exception_ptr failure;
    };
    auto promise = std::make_shared<QPromise<Outcome>>();
    QFuture<Outcome> chosen = promise->future();
    promise->start();
    auto mine = std::make_shared<QPointer<RegionSelector>>();
    const QPointer<CaptureController> self(this);
    auto* created = new RegionSelector(frozenPrompt, previews, displays, model_.showCaptureMagnifier(),
                                       [self, promise, mine](std::optional<QRectF> rect) {
                                           Outcome outcome{rect, std::nullopt, nullptr};
                                           if (RegionSelector* finished = *mine) {
                                               outcome.displayID = finished->selectedDisplayID();
                                               outcome.failure = finished->failure();
                                               finished->deleteLater();
                                           }
                                           if (self && self->selector == *mine) self->selector = nullptr;
                                           promise->addResult(outcome);
                                           promise->finish();
                                       });
    created->setParent(this);
    *mine = created;
    // A cancellation closes this selection; the id keeps a late one from closing a newer selection.
    const QMetaObject::Connection onCancel = connect(task.get(), &CancellableTask::cancelRequested, this, [self, id] {
        QMetaObject::invokeMethod(
            self,
            [self, id] {
                if (self && self->frozenSelectionID == id && self->selector) self->selector->finish(std::nullopt);
            },
            Qt::QueuedConnection);
    });

    Outcome outcome;
    if (task->isCancelled()) {
        created->deleteLater();
        outcome.failure = std::make_exception_ptr(CancellationError());
    } else {
        selector = created;
        created->show();
        outcome = co_await chosen;
    }
    disconnect(onCancel);
    if (frozenSelectionID == id) frozenSelectionID.reset();
    if (outcome.failure) std::rethrow_exception(outcome.failure);
    if (outcome.rect && outcome.displayID) co_return FrozenSelection{*outcome.displayID, *outcome.rect};
    co_return std::nullopt;
}

void CaptureController::cancelFrozenCapture()
{
    if (!frozenTask) return;
    frozenTask->cancel();
    if (selector) selector->finish(std::nullopt);
}

QCoro::Task<> CaptureController::cancelFrozenCaptureAndWait()
{
    const std::shared_ptr<CancellableTask> task = frozenTask;
    if (!task) co_return;
    cancelFrozenCapture();
    if (!task->isFinished()) {
        auto ended = std::make_shared<QPromise<void>>();
        QFuture<void> done = ended->future();
        ended->start();
        connect(task.get(), &CancellableTask::finished, this, [ended] { ended->finish(); }, Qt::SingleShotConnection);
        co_await done;
    }
    if (frozenTask == task) frozenTask.reset();
}

} // namespace vesk
