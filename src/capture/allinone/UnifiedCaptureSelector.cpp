/*
 * Runs the overlay in which the user chooses what to capture. choose() checks the display layout,
 * creates the model and waits on a future, while show() puts a panel with its view and toolbar
 * over each frozen display. Drags, clicks and keys change the model, whose `changed` callback
 * refreshes the views. Confirming, dismissing, cancelling, a changed layout and destruction all
 * meet in end(), which takes the overlay down and then delivers the result once. A set completion_
 * is the sign that a choice is still open.
 */
#include "capture/allinone/UnifiedCaptureSelector.h"

#include "capture/FrozenDisplayLayout.h"
#include "capture/SelectionPanel.h"
#include "capture/SelectionView.h"
#include "capture/allinone/UnifiedCaptureModel.h"
#include "capture/allinone/UnifiedCaptureToolbar.h"
#include "library/CancellableTask.h"
#include "library/CancellationError.h"
#include "library/VeskError.h"
#include "platform/Platform.h"
#include "platform/screen/DisplayList.h"
#include "ui/Theme.h"

#include <QCursor>
#include <QFuture>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPixmap>
#include <QPromise>
#include <QScreen>

#include <qcoro/qcorofuture.h>

#include <algorithm>

namespace vesk {

namespace {

const QString layoutChanged = QStringLiteral("Your display layout changed. All-in-one capture was cancelled.");

// The display id of each screen, by its name; empty when the display server cannot be asked.
QHash<QString, quint32> displayIDs()
{
    QHash<QString, quint32> ids;
    try {
        for (const ScreenDisplay& display : Platform::displayList().displays()) ids.insert(display.name, display.id);
    } catch (const std::exception&) {
        // Drops a partly filled list too. Without ids show() makes no panels, and its count check
        // ends the choice.
        ids.clear();
    }
    return ids;
}

// The part of a global rectangle on one display, in that display's view points; none when nothing is on it.
std::optional<QRectF> onDisplay(const QRectF& global, const FrozenDisplay& display)
{
    // A window from x 1800 to 2200 across two displays that meet at 1920 gives 120 points on the
    // left one and 280 on the right one, there starting at x 0.
    const QRectF shown = global.intersected(display.frame);
    if (shown.isEmpty()) return std::nullopt;
    return shown.translated(-display.frame.topLeft());
}

} // namespace

UnifiedCaptureSelector::UnifiedCaptureSelector(bool showMagnifier, LayoutReader currentLayout)
    : currentLayout_(std::move(currentLayout))
    , showMagnifier_(showMagnifier)
{
}

UnifiedCaptureSelector::~UnifiedCaptureSelector()
{
    // Lets a choose() that is still waiting end without a request; does nothing if the choice has
    // already ended.
    finish(std::optional<UnifiedCaptureRequest>());
}

UnifiedCaptureSelector::LayoutReader UnifiedCaptureSelector::defaultLayout()
{
    return [] { return FrozenDisplayLayout::current(); };
}

QCoro::Task<std::optional<UnifiedCaptureRequest>> UnifiedCaptureSelector::choose(UnifiedCaptureScene scene,
                                                                                 UnifiedCaptureOptions options,
                                                                                 CancellableTask* task)
{
    // A task cancelled before the overlay opens throws here. A cancel during the choice returns no
    // request instead.
    if (task && task->isCancelled()) throw CancellationError();
    displays_ = scene.displays();
    // The displays may have changed since they were frozen, and the stills would then no longer
    // fit them.
    if (!FrozenDisplayLayout::matches(currentLayout_(), displays_))
        throw VeskError(QStringLiteral("Your displays changed. Open all-in-one capture again."));

    // Shared because std::function needs a copyable callable and QPromise can only be moved. The
    // future keeps a result delivered before the wait begins, as when show() fails.
    auto promise = std::make_shared<QPromise<Result>>();
    QFuture<Result> chosen = promise->future();
    promise->start();
    completion_ = [promise](Result result) {
        promise->addResult(std::move(result));
        promise->finish();
    };
    QMetaObject::Connection onCancel;
    if (task) {
        const QPointer<UnifiedCaptureSelector> self(this);
        // Queued, so the overlay is not torn down inside the task's signal. The guarded pointer
        // covers a selector destroyed before the call arrives.
        onCancel = connect(task, &CancellableTask::cancelRequested, this, [self] {
            QMetaObject::invokeMethod(
                self, [self] { if (self) self->finish(std::optional<UnifiedCaptureRequest>()); }, Qt::QueuedConnection);
        });
    }
    // Must be set before show(), because makeView() hands the model to each toolbar.
    auto* model = new UnifiedCaptureModel(displays_, scene.windows, options, this);
    model_ = model;
    show(scene);

    // The selector may be destroyed during this wait, so the code after it touches only locals.
    const Result result = co_await chosen;
    disconnect(onCancel);
    if (result.failure) std::rethrow_exception(result.failure);
    co_return result.request;
}

void UnifiedCaptureSelector::show(const UnifiedCaptureScene& scene)
{
    // Queued, so the check runs after the signal that reported the change. If several are waiting
    // and the first ends the choice, the rest find completion_ empty and do nothing.
    const auto check = [this] {
        const QPointer<UnifiedCaptureSelector> self(this);
        QMetaObject::invokeMethod(this, [self] { if (self) self->layoutHolds(); }, Qt::QueuedConnection);
    };
    observers_.append(connect(&Platform::displayList(), &DisplayList::changed, this, check));
    observers_.append(connect(qGuiApp, &QGuiApplication::screenAdded, this, check));
    observers_.append(connect(qGuiApp, &QGuiApplication::screenRemoved, this, check));
    for (QScreen* screen : QGuiApplication::screens())
        observers_.append(connect(screen, &QScreen::geometryChanged, this, check));

    // Qt screens and frozen displays are joined in two steps: screen name to display id, then id
    // to snapshot. A screen missing from either is skipped here and noticed by the count below.
    const QHash<QString, quint32> ids = displayIDs();
    for (QScreen* screen : QGuiApplication::screens()) {
        const auto id = ids.find(screen->name());
        if (id == ids.end()) continue;
        const auto& screens = scene.snapshot.screens();
        const auto frozen = std::find_if(screens.cbegin(), screens.cend(), [&](const FrozenSnapshot::Screen& shot) {
            return shot.display.id == *id;
        });
        if (frozen == screens.cend()) continue;

        auto* panel = new SelectionPanel(QStringLiteral("Vesk · All-in-one capture"));
        Theme::setScheme(panel, ColorScheme::dark);
        panel->setScreen(screen);
        panel->setGeometry(screen->geometry());
        panel->setContent(makeView(frozen->display, frozen->image));
        connect(panel, &SelectionPanel::pointerEntered, this, [this, panel] { keyboardTo(panel); });
        panels_.append(panel);
    }
    // With two frozen displays and one panel the choice ends before anything is shown. Returning
    // is required, as finish() has already cleared model_.
    if (panels_.size() != displays_.size()) {
        finish(std::make_exception_ptr(VeskError(QStringLiteral("A display disconnected. Try again."))));
        return;
    }

    const QPointer<UnifiedCaptureSelector> self(this);
    // Installed once all views exist. The first refresh is made by hand, since no change has
    // called it yet.
    model_->changed = [self] {
        if (self && self->model_) self->updateViews();
    };
    updateViews();

    for (const QPointer<SelectionPanel>& panel : std::as_const(panels_)) {
        panel->show();
        panel->raise();
    }
    // The keyboard starts on the display under the pointer, or on the first panel when the pointer
    // is over none; pointerEntered moves it afterwards.
    const QPoint pointer = QCursor::pos();
    const auto under = std::find_if(panels_.cbegin(), panels_.cend(), [&](const QPointer<SelectionPanel>& panel) {
        return panel->geometry().contains(pointer);
    });
    if (!panels_.isEmpty()) keyboardTo(under != panels_.cend() ? *under : panels_.first());
}

// Views work in points from their display's own corner and the model in global points, so the
// callbacks translate between them: on a display at (1920, 0), a local point (10, 20) becomes
// (1930, 20). The callbacks hold guarded pointers because a view can outlive the model and the
// selector's interest in it.
SelectionView* UnifiedCaptureSelector::makeView(const FrozenDisplay& display, const QImage& still)
{
    auto* view = new SelectionView;
    view->resize(display.frame.size().toSize());
    view->setPreview(QPixmap::fromImage(still));
    view->setPreviewPixels(still);
    view->setPixelScale(display.scale);
    view->refreshControls();

    const QPointer<UnifiedCaptureSelector> self(this);
    const QPointer<UnifiedCaptureModel> model = model_;
    view->installAccessory(new UnifiedCaptureToolbar(*model_, [self] { if (self) self->confirm(); }), 80, 690);
    // A new drag drops the old target at once, so it cannot be confirmed meanwhile. setTarget()
    // does not call `changed`, hence the explicit call.
    view->setSelectionStarted([model] {
        if (!model) return;
        model->setTarget(std::nullopt);
        if (model->changed) model->changed();
    });
    view->setDone([self, model, display](std::optional<QRectF> rect) {
        // No rectangle means the view was dismissed, which ends the whole choice and not just this
        // display's part.
        if (!rect) {
            if (self) self->finish(std::optional<UnifiedCaptureRequest>());
            return;
        }
        if (model) model->select(rect->translated(display.frame.topLeft()), display);
    });
    view->setTargetPicked([model, display](QPointF point) {
        if (model) model->pick(point + display.frame.topLeft(), display);
    });
    view->setKeyHandler([self](QKeyEvent* event) { return self && self->keyPressed(event); });
    view->setShowMagnifier(showMagnifier_);
    views_.append({display, view});
    return view;
}

bool UnifiedCaptureSelector::keyPressed(QKeyEvent* event)
{
    // Shift is let through, and the text is lowercased below, so "S" works like "s".
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    if (!model_) return false;
    if (event->key() == Qt::Key_Return) {
        // Return counts as handled even when there is no valid request yet; the overlay then stays
        // open.
        if (model_->request()) confirm();
        return true;
    }
    const QString key = event->text().toLower();
    if (key == QLatin1String("s")) model_->chooseKind(UnifiedCaptureKind::screenshot);
    else if (key == QLatin1String("v")) model_->chooseKind(UnifiedCaptureKind::recording);
    else if (key == QLatin1String("t")) model_->chooseKind(UnifiedCaptureKind::text);
    else if (key == QLatin1String("g")) model_->chooseKind(UnifiedCaptureKind::scrolling);
    else if (key == QLatin1String("1")) model_->chooseScope(UnifiedCaptureScope::area);
    else if (key == QLatin1String("2")) model_->chooseScope(UnifiedCaptureScope::window);
    else if (key == QLatin1String("3")) model_->chooseScope(UnifiedCaptureScope::display);
    else return false;
    return true;
}

// Brings one view in line with the model. The old selection is cleared first, so a display the
// target does not touch ends up with nothing pinned.
void UnifiedCaptureSelector::update(SelectionView& view, const FrozenDisplay& display, const UnifiedCaptureModel& model)
{
    view.setPrompt(model.hint());
    view.refreshControls();
    view.setShowsAspectControls(model.scope() == UnifiedCaptureScope::area);
    view.refreshControls();

    const std::optional<UnifiedCaptureTarget>& target = model.target();
    if (model.scope() == UnifiedCaptureScope::area) {
        view.setTargetProvider(nullptr);
        view.clearSelection();
        const UnifiedCaptureTarget::Area* area = target ? target->asArea() : nullptr;
        // An area lies on one display, so the other views stay without a selection.
        if (area && area->display.id == display.id) view.setPinnedTarget(area->rect.translated(-display.frame.topLeft()));
    } else {
        view.clearSelection();
        // The provider stays in the view after this call and can run once the model is gone. The
        // scope is copied instead, as a scope change through chooseScope() brings a new provider.
        const QPointer<const UnifiedCaptureModel> watched(&model);
        const bool wholeDisplay = model.scope() == UnifiedCaptureScope::display;
        view.setTargetProvider([watched, wholeDisplay, display](QPointF point) -> std::optional<QRectF> {
            if (wholeDisplay) return onDisplay(display.frame, display);
            if (!watched) return std::nullopt;
            const auto window = watched->window(point + display.frame.topLeft());
            if (!window) return std::nullopt;
            return onDisplay(window->frame, display);
        });
        std::optional<QRectF> pinned;
        if (target) {
            if (const auto* area = target->asArea()) pinned = area->rect;
            else if (const auto* shown = target->asDisplay()) pinned = shown->frame;
            else if (const auto* window = target->asWindow()) pinned = window->frame;
        }
        // A window across two displays is pinned on both, each view showing its own part.
        if (pinned) {
            if (const auto local = onDisplay(*pinned, display)) view.setPinnedTarget(local);
        }
    }
    view.update();
}

void UnifiedCaptureSelector::updateViews()
{
    if (!model_) return;
    for (const auto& [display, view] : std::as_const(views_)) {
        if (view) update(*view, display, *model_);
    }
}

// True while a choice is open and the displays still match the frozen ones. Otherwise the choice
// is over on return: a mismatch ends it with a message, and a layout that cannot be read ends it
// with that error.
bool UnifiedCaptureSelector::layoutHolds()
{
    if (!completion_) return false;
    try {
        if (FrozenDisplayLayout::matches(currentLayout_(), displays_)) return true;
        finish(std::make_exception_ptr(VeskError(layoutChanged)));
    } catch (...) {
        finish(std::current_exception());
    }
    return false;
}

void UnifiedCaptureSelector::confirm()
{
    // Checked here as well, because a queued layout check may not have run yet. layoutHolds() can
    // end the choice and clear model_, so it has to come first.
    if (!layoutHolds() || !model_) return;
    if (auto request = model_->request()) finish(std::move(request));
}

void UnifiedCaptureSelector::finish(std::optional<UnifiedCaptureRequest> request)
{
    end({std::move(request), nullptr});
}

void UnifiedCaptureSelector::finish(std::exception_ptr failure)
{
    end({std::nullopt, std::move(failure)});
}

// The single way out. Its first call takes completion_, so a second one, even one set off by the
// teardown below, returns at once.
void UnifiedCaptureSelector::end(Result result)
{
    if (!completion_) return;
    const std::function<void(Result)> completion = std::exchange(completion_, nullptr);
    for (const QMetaObject::Connection& observer : std::as_const(observers_)) disconnect(observer);
    observers_.clear();
    // The model lives on until the event loop deletes it, and a late change must not reach the
    // views.
    if (model_) model_->changed = nullptr;
    // The keyboard is given back before the panels are hidden.
    if (keyboardPanel_) keyboardPanel_->returnKeyboard();
    keyboardPanel_ = nullptr;
    for (const QPointer<SelectionPanel>& panel : std::as_const(panels_)) {
        if (!panel) continue;
        panel->returnKeyboard();
        panel->hide();
        panel->deleteLater();  // its view or toolbar may still be on the stack, delivering this call
    }
    panels_.clear();
    views_.clear();
    if (model_) model_->deleteLater();
    model_ = nullptr;
    // Comes last, so the overlay is already hidden and the members are reset when the waiting
    // choose() gets its result.
    completion(std::move(result));
}

void UnifiedCaptureSelector::keyboardTo(SelectionPanel* panel)
{
    // A panel that is current but has lost the keyboard takes it again. When the panel changes,
    // the previous one gives the keyboard back before the new one takes it.
    if (keyboardPanel_ == panel && panel->holdsKeyboard()) return;
    if (keyboardPanel_ && keyboardPanel_ != panel) keyboardPanel_->returnKeyboard();
    keyboardPanel_ = panel;
    panel->takeKeyboard();
    if (panel->content()) panel->content()->setFocus(Qt::OtherFocusReason);
}

} // namespace vesk
