/*
 * Puts one selection panel on each screen and reports a single result through a completion
 * callback. A view hands its rectangle to viewDone, which checks the frozen layout, turns the
 * rectangle into global coordinates and, if one is set, runs the release step before finish.
 * Cancelling and a changed frozen layout also end in finish, which clears the callback first, so
 * it runs at most once. After that, show does nothing.
 */
#include "capture/RegionSelector.h"

#include "capture/FrozenDisplayLayout.h"
#include "capture/SelectionPanel.h"
#include "capture/SelectionView.h"
#include "library/VeskError.h"
#include "platform/Platform.h"
#include "platform/screen/DisplayList.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <algorithm>

namespace vesk {

namespace {

// The displays as the screen layer arranges them; none when the display server cannot be asked, which
// leaves a live selection without previews rather than without panels.
QList<ScreenDisplay> liveDisplays()
{
    try {
        return Platform::displayList().displays();
    } catch (const std::exception&) {
        return {};
    }
}

// A copy, so a caller may pass the temporary list `liveDisplays()` returns.
std::optional<ScreenDisplay> displayNamed(const QList<ScreenDisplay>& displays, const QString& name)
{
    const auto it = std::find_if(displays.cbegin(), displays.cend(),
                                 [&](const ScreenDisplay& display) { return display.name == name; });
    if (it == displays.cend()) return std::nullopt;
    return *it;
}

} // namespace

RegionSelector::RegionSelector(QString prompt, QHash<quint32, QImage> previews,
                               std::optional<QList<FrozenDisplay>> frozenDisplays, bool showMagnifier,
                               Completion completion)
    : completion_(std::move(completion))
    , prompt_(std::move(prompt))
    , previews_(std::move(previews))
    , frozenDisplays_(std::move(frozenDisplays))
    , showMagnifier_(showMagnifier)
{
}

// Closes the panels without calling the completion, so an owner that drops an unfinished selector
// hears nothing.
RegionSelector::~RegionSelector()
{
    QObject::disconnect(displayObserver_);
    closePanels();
}

void RegionSelector::show()
{
    if (!completion_ || !panels_.isEmpty()) return;
    if (!validateFrozenDisplays()) return;

    if (frozenDisplays_) {
        displayObserver_ = connect(&Platform::displayList(), &DisplayList::changed, this, [this] {
            // Queued so that finish, which closes panels and runs the callback, does not happen
            // inside the display list's own signal.
            QMetaObject::invokeMethod(this, [this] { validateFrozenDisplays(); }, Qt::QueuedConnection);
        });
    }

    const bool frozen = frozenDisplays_.has_value();
    const QList<ScreenDisplay> displays = liveDisplays();
    for (QScreen* screen : QGuiApplication::screens()) {
        auto* panel = new SelectionPanel(frozen ? QStringLiteral("Frozen capture area") : QStringLiteral("Capture area"));
        panel->setScreen(screen);
        panel->setGeometry(screen->geometry());

        auto* view = new SelectionView;
        view->setPrompt(prompt_);
        view->setIsFrozen(frozen);
        std::optional<quint32> displayID;
        // Qt screens and the platform's displays are matched by name; without a match, or with id
        // 0, the panel opens without a still.
        if (const auto display = displayNamed(displays, screen->name()); display && display->id != 0)
            displayID = display->id;
        if (displayID && previews_.contains(*displayID)) {
            const QImage& still = previews_[*displayID];
            view->setPreview(QPixmap::fromImage(still));
            view->setPreviewPixels(still);
        }
        view->setShowMagnifier(showMagnifier_);
        view->setPixelScale(screen->devicePixelRatio());
        // Guarded pointers, as the selector or the screen may be gone by the time the view
        // reports.
        const QPointer<RegionSelector> self(this);
        const QPointer<QScreen> onScreen(screen);
        view->setDone([self, displayID, onScreen](std::optional<QRectF> rect) {
            if (self) self->viewDone(rect, displayID, onScreen);
        });

        panel->setContent(view);
        connect(panel, &SelectionPanel::pointerEntered, this, [this, panel] { keyboardTo(panel); });
        panels_.append(panel);
        panel->show();
        panel->raise();
        panel->activateWindow();
        view->setFocus(Qt::OtherFocusReason);
    }

    // The keyboard goes to the panel under the pointer, and follows the pointer across displays.
    QScreen* pointed = QGuiApplication::screenAt(QCursor::pos());
    // Each panel asked for activation as it was shown, so the right one is picked only now. With
    // no panel under the pointer, the first one gets the keyboard.
    const auto under = std::find_if(panels_.cbegin(), panels_.cend(), [&](const QPointer<SelectionPanel>& panel) {
        return panel && panel->screen() == pointed;
    });
    if (under != panels_.cend()) keyboardTo(*under);
    else if (!panels_.isEmpty()) keyboardTo(panels_.first());
}

void RegionSelector::viewDone(std::optional<QRectF> rect, std::optional<quint32> displayID, QPointer<QScreen> screen)
{
    // Tested before releasing_, so the user can still cancel while the release step is running.
    if (!rect) return finish(std::nullopt);
    // A second selection during the release step is ignored. A failed validation has already
    // called finish.
    if (releasing_ || !validateFrozenDisplays()) return;
    selectedDisplayID_ = displayID;
    const std::optional<QRectF> global = globalOf(*rect, displayID, screen);
    if (global && atRelease) {
        finishAfterRelease(*global);
        return;
    }
    finish(global);
}

QCoro::Task<> RegionSelector::finishAfterRelease(QRectF rect)
{
    releasing_ = true;
    // The selector may be destroyed during the wait, so members are touched afterwards only
    // through this pointer.
    const QPointer<RegionSelector> self(this);
    try {
        QCoro::Task<> taking = atRelease(rect);
        co_await std::move(taking);
    } catch (const std::exception&) {
        // The release's work answers for its own failures; the selection still stands.
    }
    // Has no effect if a cancel already finished the selection meanwhile, since the callback is
    // then empty.
    if (self) self->finish(rect);
}

std::optional<QRectF> RegionSelector::globalOf(const QRectF& rect, std::optional<quint32> displayID, QScreen* screen) const
{
    // Uses the frame saved with the still, not the present one: with the frame at (1920, 0), a
    // view position of (10, 20) becomes (1930, 20).
    if (frozenDisplays_ && displayID) {
        const auto frozen = std::find_if(frozenDisplays_->cbegin(), frozenDisplays_->cend(),
                                         [&](const FrozenDisplay& display) { return display.id == *displayID; });
        if (frozen != frozenDisplays_->cend()) return rect.translated(frozen->frame.topLeft());
    }
    return liveGlobal(rect, screen);
}

std::optional<QRectF> RegionSelector::liveGlobal(const QRectF& rect, QScreen* screen) const
{
    if (!screen) return std::nullopt; // the display went away under the selection
    if (const auto display = displayNamed(liveDisplays(), screen->name()))
        return rect.translated(display->frame.topLeft());
    // Not known to the display server: place it by Qt's own geometry, relative to the first screen.
    const QList<QScreen*> screens = QGuiApplication::screens();
    // The first screen's corner becomes zero: if it lies at x 1920 and this screen at 0, x 10 in
    // the view gives -1910.
    const QPointF origin = screens.isEmpty() ? QPointF() : QPointF(screens.first()->geometry().topLeft());
    return rect.translated(QPointF(screen->geometry().topLeft()) - origin);
}

void RegionSelector::finish(std::optional<QRectF> rect)
{
    if (!completion_) return;
    // Moved to a local so the call stays valid even if the callback destroys this selector; no
    // member is used after it. The emptied completion_ turns a later finish into a no-op.
    const Completion completion = std::move(completion_);
    completion_ = nullptr;
    QObject::disconnect(displayObserver_);
    closePanels();
    completion(rect);
}

bool RegionSelector::validateFrozenDisplays()
{
    if (!frozenDisplays_) return true;
    try {
        const QList<FrozenDisplay> current = FrozenDisplayLayout::current();
        const bool stillsForAll = std::all_of(frozenDisplays_->cbegin(), frozenDisplays_->cend(),
                                              [&](const FrozenDisplay& display) { return previews_.contains(display.id); });
        if (FrozenDisplayLayout::matches(*frozenDisplays_, current) && stillsForAll) return true;
        // Stored before finish, so it is in place when the callback runs.
        failure_ = std::make_exception_ptr(
            VeskError(QStringLiteral("Your display layout changed. The frozen capture was cancelled; try again.")));
    } catch (...) {
        failure_ = std::current_exception();
    }
    finish(std::nullopt);
    return false;
}

void RegionSelector::keyboardTo(SelectionPanel* panel)
{
    // Entering the same panel again changes nothing unless it has lost the keyboard, in which case
    // it takes it anew.
    if (keyboardPanel_ == panel && panel->holdsKeyboard()) return;
    if (keyboardPanel_ && keyboardPanel_ != panel) keyboardPanel_->returnKeyboard();
    keyboardPanel_ = panel;
    panel->takeKeyboard();
}

// Runs from both finish and the destructor; with the list cleared, a second run does nothing.
void RegionSelector::closePanels()
{
    if (keyboardPanel_) keyboardPanel_->returnKeyboard();
    keyboardPanel_ = nullptr;
    for (const QPointer<SelectionPanel>& panel : std::as_const(panels_)) {
        if (!panel) continue;
        panel->returnKeyboard();
        panel->hide();
        panel->deleteLater(); // a view of this panel may still be on the stack, delivering its done call
    }
    panels_.clear();
}

} // namespace vesk
