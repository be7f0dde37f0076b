/*
 * Runs one scrolling capture from the request to the saved image. start() checks that nothing else
 * is capturing, builds a frame source and hands it to the session with a set of handlers; from
 * then on the session drives this object through them. The handlers record progress, pauses and
 * automation in members, emit changed(), and instruction() derives the sentence to show from those
 * members. The first update opens the controls, and ended() takes everything down before it saves
 * or reports. active_ spans the time from the session's onStart to ended(), while finishing_ marks
 * a capture that is already closing.
 */
#include "capture/scrolling/ScrollingCapture.h"

#include "capture/CaptureController.h"
#include "capture/RegionSelector.h"
#include "capture/scrolling/ScreenScrollingSource.h"
#include "capture/scrolling/ScrollingControls.h"
#include "library/AppModel.h"
#include "library/VeskError.h"
#include "platform/Platform.h"
#include "platform/input/ScrollPoster.h"
#include "recording/Recorder.h"
#include "ui/AppInterface.h"

#include <QGuiApplication>
#include <QScreen>

#include <qcoro/qcorosignal.h>

#include <algorithm>
#include <array>
#include <exception>
#include <limits>

namespace vesk {

namespace {

constexpr QSizeF panelSize(480, 196);
constexpr qreal panelInset = 20;

} // namespace

ScrollingCapture::ScrollingCapture(ScrollAxis axis, AppModel& model, CaptureController& capture,
                                   std::chrono::milliseconds interval)
    : model_(model)
    , capture_(capture)
    , session_(interval)
    , axis_(axis)
{
    // direction() reads axis_, which the initialiser list has set by now.
    message_ = direction() + QStringLiteral(". Vesk joins the content as you go.");
    // Kept as a replaceable member: start() calls it once per capture and relies only on the
    // ScrollingFrameSource interface.
    makeSource = [](ScrollAxis sourceAxis, std::optional<UnifiedCaptureTarget> target,
                    QList<QPointer<QWidget>> inheritedWindows) -> std::shared_ptr<ScrollingFrameSource> {
        return std::make_shared<ScreenScrollingSource>(sourceAxis, std::move(target), std::move(inheritedWindows));
    };
}

ScrollingCapture::~ScrollingCapture()
{
    // The controls were built with a reference to this object, so they must not outlive it.
    delete panel_;
}

ScrollingCapture& ScrollingCapture::shared()
{
    // Never deleted, so no widget is destroyed during static destruction, after the application
    // object is gone.
    static auto* instance = new ScrollingCapture(ScrollAxis::vertical, AppModel::shared(), CaptureController::shared());
    return *instance;
}

QString ScrollingCapture::direction() const
{
    return axis_ == ScrollAxis::vertical ? QStringLiteral("Scroll slowly downward")
                                         : QStringLiteral("Scroll slowly to the right");
}

QString ScrollingCapture::instruction() const
{
    using Reason = ScrollAutomationStatus::Reason;
    // The order is the priority: a reason for paused frames hides everything else, then the
    // missing extension, then the automation state. message_ shows only in manual mode, so the
    // texts update() writes stay hidden while automation runs or is paused.
    if (pauseReason_) return *pauseReason_;
    // X11 has no permission to grant: input cannot be posted without the XTest extension.
    if (needsAccessibility_) {
        return QStringLiteral("Automatic scrolling needs the X server's XTest extension. Continue scrolling manually.");
    }
    switch (automation_.kind) {
    case ScrollAutomationStatus::Kind::manual: return message_;
    case ScrollAutomationStatus::Kind::running:
        return QStringLiteral("Scrolling and joining. Keep the selected window visible. Pause whenever you need.");
    case ScrollAutomationStatus::Kind::paused: break;
    }
    switch (automation_.reason) {
    case Reason::user: return QStringLiteral("Automatic scrolling is paused. Scroll manually or resume.");
    case Reason::alignment:
        return QStringLiteral("Paused to protect your capture. Scroll back slightly until the content joins, then resume.");
    case Reason::noMovement:
        return QStringLiteral("No scrolling detected. Place the selection inside scrollable content, or scroll manually.");
    case Reason::endDetected:
        return QStringLiteral("No more movement detected. Choose Done, or resume if more content has loaded.");
    case Reason::unavailable:
        return QStringLiteral("Automatic scrolling is unavailable for this view. You can still scroll manually.");
    }
    // Reached only by a reason outside the cases above.
    return message_;
}

bool ScrollingCapture::start(ScrollAxis axis, bool automatic, std::optional<UnifiedCaptureTarget> target,
                             QList<QPointer<QWidget>> inheritedWindows)
{
    // Every check comes before the first change of state, so a refused start leaves a capture
    // already under way untouched. A missing target is accepted; a given one must be expressible
    // as an area.
    if (session_.phase() != ScrollingSession::Phase::idle) return false;
    if (!Recorder::shared().isIdle()) return false;
    if (capture_.isCapturing()) return false;
    if (!capture_.permission()) return false;
    if (target && !target->asArea()) return false;

    // Undone in ended(), the handler for the session's finish.
    model_.setScrolling(true);
    axis_ = axis;
    finishing_ = false;
    pixelSize_ = QSize(0, 0);
    automation_ = ScrollAutomationStatus::manual();
    needsAccessibility_ = false;
    pauseReason_.reset();
    joined_ = false;
    endUnjoined_ = false;
    message_ = direction() + QStringLiteral(". Keep the selected content visible.");
    Q_EMIT changed();

    // Set before the session starts, because showControls() and finishForQuit() ask source_ about
    // the region. The session shares ownership, so the reset in ended() drops only this object's
    // share.
    source_ = makeSource(axis, std::move(target), std::move(inheritedWindows));
    ScrollingSession::Handlers handlers;
    handlers.onStart = [this] {
        // Until this runs, autoScroll() does nothing and finish() announces a cancellation even
        // when asked to save.
        active_ = true;
        Q_EMIT changed();
    };
    handlers.onUpdate = [this, automatic](ScrollAccumulator::Update update, QSize size) {
        // Runs before the check below: an update of kind limit sets finishing_, so a capture that
        // hits its limit at once opens no controls. The qualifier is needed because the parameter
        // hides the method's name.
        this->update(update, size);
        // The controls, the user's cue to scroll, show once the first frame is in: where it could not be taken
        // at the selection's release, a scroll that came earlier would cost the lines above it.
        if (!panel_ && active_ && !finishing_) {
            showControls();
            // Sits inside the panel check, so automation starts by itself once per capture; later
            // updates find panel_ set and cannot restart what the user paused.
            if (automatic) autoScroll();
        }
    };
    handlers.onAutomation = [this](ScrollAutomationStatus status) {
        automation_ = status;
        Q_EMIT changed();
    };
    handlers.onPause = [this](std::optional<QString> reason) {
        pauseReason_ = std::move(reason);
        Q_EMIT changed();
    };
    // The returned task is dropped, which does not stop the coroutine: QCoro tasks start at once
    // and run on their own.
    handlers.onFinish = [this](ScrollingSession::Outcome outcome) { ended(std::move(outcome)); };
    session_.start(source_, axis, std::move(handlers));
    return true;
}

void ScrollingCapture::update(ScrollAccumulator::Update update, QSize size)
{
    using Kind = ScrollAccumulator::Update::Kind;
    pixelSize_ = size;
    // Sticky: a single joined strip is enough for the capture to count as more than its first
    // screen.
    joined_ = joined_ || update.kind == Kind::appended;
    // Follows the latest frame, not the whole capture: unmatched then appended gives false,
    // appended then unmatched gives true. A limit update says nothing about alignment, so
    // unmatched followed by limit stays true and ended() can still warn.
    if (update.kind != Kind::limit) endUnjoined_ = update.kind == Kind::unmatched;
    if (update.kind == Kind::limit) {
        // Also keeps later updates from replacing this message, since the branch below is skipped
        // while finishing.
        finishing_ = true;
        message_ = QStringLiteral("Capture limit reached. Saving your screenshot…");
    } else if (!finishing_) {
        switch (update.kind) {
        case Kind::first:
        case Kind::unchanged: message_ = direction() + QStringLiteral(", then choose Done."); break;
        case Kind::appended:
            message_ = axis_ == ScrollAxis::vertical ? QStringLiteral("Joined. Continue downward, then choose Done.")
                                                     : QStringLiteral("Joined. Continue to the right, then choose Done.");
            break;
        case Kind::unmatched:
            message_ = QStringLiteral("Can't align this view. Scroll back a little, then continue slowly.");
            break;
        // Taken by the branch above, so not reached here.
        case Kind::limit: break;
        }
    }
    Q_EMIT changed();
}

QCoro::Task<> ScrollingCapture::ended(ScrollingSession::Outcome outcome)
{
    // All of this runs before the first suspension, so the object is ready for another start()
    // while the image is still being saved. source_ must be gone before changed() is emitted: that
    // signal wakes finishForQuit(), whose loop ends when there is no source.
    active_ = false;
    finishing_ = false;
    source_.reset();
    model_.setScrolling(false);
    closeControls();
    Q_EMIT changed();

    switch (outcome.kind) {
    case ScrollingSession::Outcome::Kind::saved: {
        // Read now: another capture may start while this one is saved.
        const bool joined = joined_;
        const bool endUnjoined = endUnjoined_;
        // The object may be destroyed while the save is suspended; after the co_await no member,
        // model_ included, may be touched until this is checked.
        const QPointer<ScrollingCapture> self(this);
        try {
            // axis_ is read here, before the suspension, so a capture started meanwhile along the
            // other axis cannot change this title.
            QCoro::Task<CaptureItem> adding = model_.add(outcome.image,
                                                         axis_ == ScrollAxis::vertical
                                                             ? QStringLiteral("Scrolling capture")
                                                             : QStringLiteral("Horizontal scrolling capture"),
                                                         true, std::nullopt);
            co_await std::move(adding);
            if (!self) co_return;
            // A capture no taller (or wider) than the region, or one that lost its end, says so.
            if (!joined) {
                model_.setStatus(QStringLiteral("Only the first screen was saved: the content did not move, or it "
                                                "could not be joined. Leave fixed parts out of the selection and "
                                                "scroll slowly."));
            } else if (endUnjoined) {
                model_.setStatus(QStringLiteral("The capture was saved without its end: the last content could not "
                                                "be joined. Scroll slowly and wait a moment before choosing Done."));
            }
        } catch (const std::exception& error) {
            if (self) report(describe(error));
        }
        break;
    }
    case ScrollingSession::Outcome::Kind::failed: report(outcome.error); break;
    case ScrollingSession::Outcome::Kind::cancelled:
        model_.setStatus(QStringLiteral("Scrolling capture cancelled."));
        break;
    }
}

void ScrollingCapture::report(const QString& sentence)
{
    // Clears the busy state as well, so a save that failed partway cannot leave the model marked
    // busy. The callback is optional.
    model_.setStatus(sentence);
    model_.setIsBusy(false);
    if (model_.onShowLibrary) model_.onShowLibrary();
}

void ScrollingCapture::finish(bool save)
{
    // Read before session_.finish(), because ended() clears active_.
    const bool wasActive = active_;
    // A refusal leaves the message and finishing_ as they were.
    if (!session_.finish(save)) return;
    finishing_ = true;
    message_ = save && wasActive ? QStringLiteral("Finishing…") : QStringLiteral("Cancelling…");
    Q_EMIT changed();
}

QCoro::Task<> ScrollingCapture::finishForQuit()
{
    if (session_.phase() == ScrollingSession::Phase::preparing) {
        if (capture_.selector) {
            // A selector over a large display handles the pointer well behind it: the release may not have reached it.
            QCoro::Task<> handling = capture_.inputHandled();
            co_await std::move(handling);
        }
        // Let go of, the region's frames begin a moment later, or its set-up fails and the capture ends. On a busy
        // machine the selector may be gone by the quit while the set-up still runs.
        const auto chosen = [this] { return source_ && source_->regionChosen(); };
        // Each changed() only prompts another look at both conditions, so unrelated emissions are
        // harmless. Without a chosen region there is nothing to wait for and the capture is
        // finished at once.
        while (session_.phase() == ScrollingSession::Phase::preparing && chosen()) {
            co_await qCoro(this, &ScrollingCapture::changed);
        }
    }
    finish(true);
}

void ScrollingCapture::autoScroll()
{
    if (!active_ || finishing_) return;
    if (!Platform::scrollPoster().available()) {
        // Not an error: the capture goes on by hand, and instruction() explains why.
        needsAccessibility_ = true;
        Q_EMIT changed();
        return;
    }
    if (needsAccessibility_) {
        needsAccessibility_ = false;
        Q_EMIT changed();
    }
    // Frames paused after a failure make automation unavailable, so they resume before it is
    // switched on.
    session_.resumeFrames();
    session_.setAutomatic(true);
}

void ScrollingCapture::pauseAutomation()
{
    // automation_ is not set here; it changes when the session reports back through onAutomation.
    session_.setAutomatic(false);
}

void ScrollingCapture::retryFrames()
{
    // Cleared at once so that instruction() stops showing the old reason; onPause sets it again if
    // frames stop once more.
    pauseReason_.reset();
    Q_EMIT changed();
    session_.resumeFrames();
}

QRectF ScrollingCapture::panelFrame(const std::optional<QRectF>& region, const QList<PanelScreen>& screens,
                                    const std::optional<PanelScreen>& main)
{
    // Used only when the region lies on no listed screen and there is no main screen either.
    QRectF usable(0, 0, 1440, 900);
    // The first screen in list order that the region touches wins, even if more of the region lies
    // on another.
    const auto holder = region ? std::find_if(screens.begin(), screens.end(),
                                              [&](const PanelScreen& screen) { return screen.frame.intersects(*region); })
                               : screens.end();
    if (holder != screens.end()) usable = holder->usable;
    else if (main) usable = main->usable;

    // With the 1440 × 900 fallback, left is 20, right 1440 - 20 - 480 = 940, top 20 and bottom 900
    // - 20 - 196 = 684.
    const qreal left = usable.left() + panelInset;
    const qreal right = usable.right() - panelInset - panelSize.width();
    const qreal top = usable.top() + panelInset;
    const qreal bottom = usable.bottom() - panelInset - panelSize.height();
    const std::array<QRectF, 4> candidates{QRectF(QPointF(left, bottom), panelSize), QRectF(QPointF(right, bottom), panelSize),
                                           QRectF(QPointF(left, top), panelSize), QRectF(QPointF(right, top), panelSize)};
    if (!region) return candidates[0];
    QRectF best = candidates[0];
    qreal least = std::numeric_limits<qreal>::infinity();
    for (const QRectF& candidate : candidates) {
        const QRectF overlap = candidate.intersected(*region);
        const qreal area = overlap.isEmpty() ? 0 : overlap.width() * overlap.height();
        // Strictly less, so equal overlaps go to the earlier corner: bottom left, bottom right,
        // top left, top right. On the fallback screen, a region at (0, 500) of 700 × 400 covers
        // the whole bottom-left panel (94080), leaves bottom right free (0), and the top corners
        // cannot beat that. A region over the full screen covers all four equally and keeps bottom
        // left.
        if (area < least) {
            least = area;
            best = candidate;
        }
    }
    return best;
}

void ScrollingCapture::showControls()
{
    QList<PanelScreen> screens;
    for (const QScreen* screen : QGuiApplication::screens()) {
        // The full geometry finds the screen that holds the region; the available one, without
        // docks and bars, places the panel.
        screens.append({QRectF(screen->geometry()), QRectF(screen->availableGeometry())});
    }
    std::optional<PanelScreen> main;
    if (const QScreen* primary = QGuiApplication::primaryScreen()) {
        main = PanelScreen{QRectF(primary->geometry()), QRectF(primary->availableGeometry())};
    }
    const QRectF frame = panelFrame(source_ ? source_->region() : std::nullopt, screens, main);

    delete panel_;
    auto* controls = new ScrollingControls(*this);
    // A titled panel above other windows that never takes the keyboard from the scrolled application.
    controls->setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    controls->setAttribute(Qt::WA_ShowWithoutActivating);
    controls->setWindowTitle(QStringLiteral("Vesk · Scrolling capture"));
    AppInterface::shared().apply(controls);
    controls->setGeometry(frame.toRect());
    controls->show();
    panel_ = controls;
}

void ScrollingCapture::closeControls()
{
    // A capture that ends before its first frame never opened a panel.
    if (!panel_) return;
    panel_->close();
    // Deletion waits for the event loop, so a handler of the panel that is still on the stack
    // stays valid.
    panel_->deleteLater();
    // The next capture opens its controls only if this is null.
    panel_ = nullptr;
}

} // namespace vesk
