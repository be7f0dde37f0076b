/*
 * Keeps the layout of pinned screenshots in state.session and brings the panels, the preview
 * images and the saved copy in line with it. Most edits change the layout, call synchronize to
 * update the panels and scheduleSave to write after a delay; pin and close write at once through
 * the store and adopt the layout it returns. restore has to run before flush will write. Panel
 * callbacks, menus and keys lead back into these same methods. Frames are held with y upwards and
 * converted where they meet Qt's screens, pointer and panels.
 */
#include "pins/PinController.h"

#include "library/AppModel.h"
#include "library/Graphemes.h"
#include "library/UuidText.h"
#include "library/VeskError.h"
#include "pins/PinPanel.h"
#include "pins/PinnedView.h"
#include "platform/Desktop.h"
#include "platform/Platform.h"
#include "platform/screen/DisplayList.h"
#include "ui/AppInterface.h"
#include "ui/PlainText.h"

#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QScreen>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>

namespace vesk {

namespace {

// The pins' space is anchored at the primary screen's bottom-left corner, y upwards; Qt's global space has
// its origin top-left, y downwards. These two are the only conversions between them.
QRectF primaryGeometry()
{
    const QScreen* primary = QGuiApplication::primaryScreen();
    // Without a primary screen the anchor is an empty rectangle at the origin, so the conversions
    // only flip the y axis.
    return primary ? QRectF(primary->geometry()) : QRectF();
}

// The lower edge in Qt's space becomes the y of the result. With a primary screen of 1920 x 1080
// at (0, 0), a rectangle at (100, 200) of 300 x 150 gets y = 1080 - 350 = 730.
QRectF pinSpace(const QRectF& rect)
{
    const QRectF p = primaryGeometry();
    return QRectF(rect.x() - p.x(), p.y() + p.height() - (rect.y() + rect.height()), rect.width(), rect.height());
}

// The inverse of pinSpace, rounded to whole pixels: the rectangle at (100, 730) of 300 x 150
// returns to y = 1080 - 880 = 200. Normalising first turns a negative width or height into a
// proper rectangle.
QRect qtSpace(const QRectF& rect)
{
    const QRectF p = primaryGeometry();
    const QRectF r = rect.normalized();
    return QRect(int(std::lround(r.x() + p.x())), int(std::lround(p.y() + p.height() - (r.y() + r.height()))),
                 int(std::lround(r.width())), int(std::lround(r.height())));
}

// This is 1 / 1.1, so one step smaller undoes one step larger as long as no limit in resize took
// effect.
constexpr double smaller = 0.9090909090909091;
constexpr double larger = 1.1;

QList<PinPlacement::Display> screenDisplays()
{
    // Display numbers are those the capture paths use; a display list that cannot answer leaves them empty.
    QHash<QString, QString> ids;
    try {
        for (const ScreenDisplay& display : Platform::displayList().displays()) ids.insert(display.name, QString::number(display.id));
    } catch (const std::exception&) {
    }
    QList<PinPlacement::Display> displays;
    for (QScreen* screen : QGuiApplication::screens()) {
        // The available geometry is taken instead of the full one, so pins are placed within the
        // area Qt reports as free of docks and panels.
        displays.append({ids.value(screen->name()), pinSpace(screen->availableGeometry()), screen->devicePixelRatio()});
    }
    return displays;
}

QPointF pointerInPinSpace()
{
    // A rectangle without height lets the point share the rectangle conversion: its top-left
    // corner is the flipped point itself.
    return pinSpace(QRectF(QCursor::pos(), QSizeF(0, 0))).topLeft();
}

QString pinsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Vesk/Pins");
}

} // namespace

const QString PinController::lockedMessage =
    QStringLiteral("Clicks pass through this pin. Unlock it from Pins → Unlock all pins in Vesk’s main menu.");

// Without a directory or a Displays function, the user's data folder and the real screens are
// used. The session stays empty until restore takes over the saved layout.
PinController::PinController(std::optional<QString> directory, bool showWindows, Displays displays)
    : pointer(&pointerInPinSpace)
    , store_(directory.value_or(pinsFolder()))
    , showWindows_(showWindows)
    , displays_(displays ? std::move(displays) : Displays(&screenDisplays))
{
    saveTimer_.setSingleShot(true);
    saveTimer_.setTimerType(Qt::PreciseTimer);
    // Previews are refreshed along with the save, so a pin resized in quick steps is decoded once
    // at its final size and not at every step.
    connect(&saveTimer_, &QTimer::timeout, this, [this] {
        flush();
        refreshPreviews();
    });
}

// Edits still waiting for the timer are not written here; flush has to come first.
PinController::~PinController()
{
    qDeleteAll(panels_);
}

PinController& PinController::shared()
{
    // Never deleted, so no panel is destroyed during static destruction, when the application
    // object may already be gone.
    static auto* instance = new PinController;
    return *instance;
}

// Restoring and pinning

void PinController::restore()
{
    if (restored_) return;
    // Set before loading, so a failed load is not repeated and later calls, such as the one in
    // pin, return at once.
    restored_ = true;
    PinSession loaded;
    try {
        loaded = store_.load();
    } catch (const std::exception& error) {
        state.message = describe(error);
        state.error = state.message;
        report();
        return;
    }
    state.session = loaded;
    // A frame adjusted to the present displays only marks the layout dirty here; it reaches the
    // disk with the next write.
    reconcileDisplays(false);
    refreshPreviews();
    if (showWindows_) {
        // Several signals arrive for one change: one queued reconcile answers them all.
        const auto changed = [this] {
            if (reconcilePending_) return;
            reconcilePending_ = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    // Cleared before the work, so a signal that arrives during the reconcile can
                    // queue another one.
                    reconcilePending_ = false;
                    reconcileDisplays(true);
                },
                Qt::QueuedConnection);
        };
        const auto watch = [this, changed](QScreen* screen) {
            connect(screen, &QScreen::geometryChanged, this, changed);
            connect(screen, &QScreen::availableGeometryChanged, this, changed);
        };
        for (QScreen* screen : QGuiApplication::screens()) watch(screen);
        connect(qGuiApp, &QGuiApplication::screenAdded, this, [watch, changed](QScreen* screen) {
            watch(screen);
            changed();
        });
        connect(qGuiApp, &QGuiApplication::screenRemoved, this, changed);
    }
}

// Saves before showing: the session takes the new pin only after the store has written it, so a
// failed save leaves the layout as it was. Returns nothing when there is no display or the save
// fails.
std::optional<QUuid> PinController::pin(const QImage& image, const QString& title)
{
    // The saved pins must be in the session first, because the layout handed to the store below is
    // written as the whole.
    restore();
    const QList<PinPlacement::Display> displays = displays_();
    if (displays.isEmpty()) {
        state.message = QStringLiteral("Connect a display before pinning a screenshot.");
        report();
        return std::nullopt;
    }
    const QPointF location = pointer();
    const auto under = std::find_if(displays.cbegin(), displays.cend(), [&](const PinPlacement::Display& display) {
        return display.visible.normalized().contains(location);
    });
    // The pin opens on the display under the pointer. If the pointer is in no visible area, over a
    // dock for example, the first display is used.
    const PinPlacement::Display& target = under != displays.cend() ? *under : displays.first();

    PinnedCapture pin;
    pin.id = QUuid::createUuid();
    pin.title = Graphemes::prefix(title, 300);
    pin.width = image.width();
    pin.height = image.height();
    pin.frame = PinPlacement::fit(QSizeF(image.width(), image.height()), target.visible);
    pin.displayID = target.id;

    // The store's write also covers the edits this timer was waiting for. If it fails, dirty_
    // keeps its value and a later flush still writes them.
    saveTimer_.stop();
    PinSession added;
    try {
        added = store_.add(pin, image, state.session);
    } catch (const std::exception& error) {
        state.message = QStringLiteral("Could not save this pin. ") + describe(error);
        state.error = state.message;
        report();
        return std::nullopt;
    }
    state.session = added;
    dirty_ = false; // the store has just written the whole layout
    state.error.reset();
    state.message =
        QStringLiteral("Pin saved on this computer. Use Lock to click through; the Pins menu in Vesk’s main menu always lets you unlock it.");
    // Comes before synchronize, so the new picture is in state.images by the time its panel is
    // made and shown.
    refreshPreviews();
    synchronize();
    if (PinPanel* panel = panels_.value(pin.id); panel && showWindows_) {
        panel->raise();
        panel->activateWindow();
    }
    return pin.id;
}

// Displays and previews

void PinController::reconcileDisplays(bool save)
{
    // Works on a copy, so a single comparison at the end tells whether any pin was moved or given
    // another display.
    const QList<PinPlacement::Display> displays = displays_();
    PinSession layout = state.session;
    for (PinnedCapture& pin : layout.pins) {
        const std::optional<PinPlacement::Display> display = PinPlacement::display(pin.frame, pin.displayID, displays);
        // With no display to place it on, the pin keeps its frame and display id for a later
        // reconcile.
        if (!display) continue;
        const auto touching = std::count_if(displays.cbegin(), displays.cend(), [&](const PinPlacement::Display& other) {
            return PinPlacement::overlap(pin.frame, other.visible) > 0;
        });
        // A pin straddling two displays keeps its frame.
        if (touching < 2) pin.frame = PinPlacement::clamp(pin.frame, display->visible);
        pin.displayID = display->id;
    }
    if (layout != state.session) dirty_ = true;
    state.session = layout;
    synchronize();
    // Scheduled even when no pin moved: the timer also refreshes the previews, which a changed
    // display scale may call for.
    if (save) scheduleSave();
}

// Decodes each pin's picture just large enough for its frame on its display, within 64 million
// pixels shared equally by the pins. A pin is decoded again only when its target size changes, and
// one that failed is skipped from then on.
void PinController::refreshPreviews()
{
    const QList<PinPlacement::Display> displays = displays_();
    const double budget = 64'000'000.0 / std::max<qsizetype>(state.session.pins.size(), 1);
    for (const PinnedCapture& pin : std::as_const(state.session.pins)) {
        if (unavailable_.contains(pin.id)) continue;
        const std::optional<PinPlacement::Display> display = PinPlacement::display(pin.frame, pin.displayID, displays);
        // A missing display, or a scale that is not finite and positive, counts as scale 2.
        const double scale = display && std::isfinite(display->scale) && display->scale > 0 ? display->scale : 2;
        const double longer = std::max(pin.width, pin.height);
        const double shorter = std::min(pin.width, pin.height);
        // A preview with a longer side d has d * d * shorter / longer pixels; this solves that for
        // the largest d within the budget. With four pins each may use 16 million pixels, so a
        // 2000 x 1000 picture gets floor(sqrt(32,000,000)) = 5656.
        const double limit = std::floor(std::sqrt(budget / (shorter / longer)));
        const double frameLonger = std::max(std::fabs(pin.frame.width()), std::fabs(pin.frame.height()));
        const double wanted = std::max(std::ceil(scale * frameLonger), 1.0);
        // The smallest bound wins. A 600 x 400 frame at scale 2 wants 1200, but a picture only
        // 1000 pixels long is decoded at 1000, as enlarging it would add no detail.
        const int dimension = static_cast<int>(std::min({wanted, longer, 8192.0, limit}));
        if (previewDimensions_.value(pin.id, -1) == dimension) continue;
        try {
            state.images.insert(pin.id, store_.preview(pin, dimension));
            previewDimensions_.insert(pin.id, dimension);
        } catch (const std::exception& error) {
            // Remembered so that later refreshes do not try the same picture and report the same
            // error again.
            unavailable_.insert(pin.id);
            state.message = describe(error);
            state.error = state.message;
        }
    }
    Q_EMIT stateChanged();
}

// Makes missing panels and gives each its title, frame, lock and visibility from the session. It
// removes none: close and shutdown do that.
void PinController::synchronize()
{
    // While this is set, moved ignores the panels' reports. Otherwise a frame rounded by qtSpace
    // would be taken for a move, change the layout and call back into this method.
    applyingFrames_ = true;
    for (const PinnedCapture& pin : std::as_const(state.session.pins)) {
        PinPanel* panel = panels_.value(pin.id);
        if (!panel) panel = makePanel(pin.id);
        panel->setWindowTitle(PlainText::shown(pin.title));
        panel->apply(qtSpace(pin.frame), pin.locked);
        const bool visible = !state.session.hidden && !pin.hidden && showWindows_;
        if (visible && !panel->isVisible()) panel->show();
        if (!visible) panel->hide();
    }
    applyingFrames_ = false;
    Q_EMIT stateChanged();
}

PinPanel* PinController::makePanel(const QUuid& id)
{
    auto* panel = new PinPanel;
    // The callbacks hold a guarded pointer, so a panel event that arrives after the controller is
    // gone does nothing.
    QPointer<PinController> owner(this);
    panel->didMoveFrame = [owner, id](const QRect& frame) {
        if (owner) owner->moved(id, QRectF(frame));
    };
    panel->onClose = [owner, id] {
        if (owner) owner->close(id);
    };
    panel->onKey = [owner, id](const QKeyEvent& event) { return owner && owner->handleKey(event, id); };
    panel->setContent(new PinnedView(*this, id, panel));
    if (showWindows_) AppInterface::shared().apply(panel);
    panels_.insert(id, panel);
    return panel;
}

void PinController::dispose(PinPanel* panel)
{
    // close may pass null here, since taking a pin without a panel from the map gives a null
    // pointer.
    if (panel) panel->dispose();
}

// Saving

void PinController::scheduleSave()
{
    dirty_ = true;
    // Starting a running timer begins its delay anew, so a series of quick edits ends in one write
    // after the last of them.
    saveTimer_.start(saveDelay);
}

// Writes now instead of waiting for the timer. True also covers having nothing to write; after a
// failure dirty_ stays set, so the menu's retry or the timer of the next edit can write the
// layout.
bool PinController::flush()
{
    saveTimer_.stop();
    // Before restore the session is merely empty, and saving it would replace the pins on disk.
    if (!restored_ || !dirty_) return true;
    try {
        store_.save(state.session);
    } catch (const std::exception& error) {
        // Retrying mends a full disk, not pins that only reopening Vesk lets it write again.
        state.message = QStringLiteral("Could not save the pin layout. ")
                        + (store_.needsReopen() ? QString() : QStringLiteral("Keep Vesk open and retry. ")) + describe(error);
        state.error = state.message;
        report();
        Q_EMIT stateChanged();
        return false;
    }
    dirty_ = false;
    state.error.reset();
    Q_EMIT stateChanged();
    return true;
}

// Takes the panels down but writes nothing, and it stops the timer that would have written pending
// edits, so flush belongs before it.
void PinController::shutdown()
{
    saveTimer_.stop();
    // Display changes no longer move anything.
    disconnect(qGuiApp, nullptr, this, nullptr);
    for (QScreen* screen : QGuiApplication::screens()) disconnect(screen, nullptr, this, nullptr);
    for (PinPanel* panel : std::as_const(panels_)) dispose(panel);
    panels_.clear();
    state.images.clear();
    previewDimensions_.clear();
}

void PinController::report()
{
    // A controller without windows leaves the application's status alone; its message is still in
    // state.
    if (showWindows_) AppModel::shared().setStatus(state.message);
}

// Queries

std::optional<PinnedCapture> PinController::record(const QUuid& id) const
{
    for (const PinnedCapture& pin : state.session.pins) {
        if (pin.id == id) return pin;
    }
    return std::nullopt;
}

bool PinController::allHidden() const
{
    // True for an empty layout as well. The toggle command chooses between showAll and hideAll by
    // this result.
    return state.session.hidden || std::all_of(state.session.pins.cbegin(), state.session.pins.cend(),
                                               [](const PinnedCapture& pin) { return pin.hidden; });
}

bool PinController::hasLockedPins() const
{
    return std::any_of(state.session.pins.cbegin(), state.session.pins.cend(),
                       [](const PinnedCapture& pin) { return pin.locked; });
}

// Actions on one pin

void PinController::change(const QUuid& id, const std::function<void(PinnedCapture&)>& edit)
{
    // The edit is made on a copy that is adopted only if it differs, so an edit without effect,
    // such as locking a locked pin, causes neither a panel update nor a save. An unknown id is
    // ignored.
    PinSession layout = state.session;
    const auto pin = std::find_if(layout.pins.begin(), layout.pins.end(), [&](const PinnedCapture& p) { return p.id == id; });
    if (pin == layout.pins.end()) return;
    edit(*pin);
    if (layout == state.session) return;
    state.session = layout;
    synchronize();
    scheduleSave();
}

void PinController::setOpacity(const QUuid& id, double opacity)
{
    // The lower bound keeps a pin from fading out of sight: one key step of 0.05 down from 0.18
    // gives 0.13, which is stored as 0.15.
    change(id, [&](PinnedCapture& pin) { pin.opacity = std::min(std::max(opacity, 0.15), 1.0); });
}

void PinController::setLocked(const QUuid& id, bool locked)
{
    change(id, [&](PinnedCapture& pin) { pin.locked = locked; });
}

void PinController::resize(const QUuid& id, double factor)
{
    const std::optional<PinnedCapture> pin = record(id);
    if (!pin || pin->locked) return;
    const std::optional<PinPlacement::Display> display = PinPlacement::display(pin->frame, pin->displayID, displays_());
    if (!display) return;
    change(id, [&](PinnedCapture& edited) {
        if (!(std::isfinite(factor) && factor > 0)) return;
        const QRectF frame = edited.frame.normalized();
        // Raises the factor where needed to keep the frame at least 120 wide and 80 high before
        // clamping. A 125 x 100 frame made smaller would be about 114 wide, so f becomes 120 / 125
        // = 0.96 and the result is 120 x 96.
        const double f = std::max({factor, 120 / frame.width(), 80 / frame.height()});
        QRectF scaled(QPointF(), frame.size() * f);
        // Scales around the centre; near an edge the clamp that follows may shift the frame.
        scaled.moveCenter(frame.center());
        edited.frame = PinPlacement::clamp(scaled, display->visible);
    });
}

void PinController::fit(const QUuid& id)
{
    const std::optional<PinnedCapture> pin = record(id);
    if (!pin || pin->locked) return;
    const std::optional<PinPlacement::Display> display = PinPlacement::display(pin->frame, pin->displayID, displays_());
    if (!display) return;
    change(id, [&](PinnedCapture& edited) {
        // Starts from the picture's size and not the current frame, so earlier resizing has no
        // influence and the pin is fitted as when it was first pinned.
        edited.frame = PinPlacement::fit(QSizeF(edited.width, edited.height), display->visible);
    });
}

// Offsets are in the pins' space, so a positive dy moves the pin up. The pin may end on another
// display, so that display's id is stored with the frame.
void PinController::nudge(const QUuid& id, double dx, double dy)
{
    if (!std::isfinite(dx) || !std::isfinite(dy)) return;
    const std::optional<PinnedCapture> pin = record(id);
    if (!pin || pin->locked) return;
    const auto placed = PinPlacement::moved(pin->frame.translated(dx, dy), displays_());
    if (!placed) return;
    change(id, [&](PinnedCapture& edited) {
        edited.frame = placed->first;
        edited.displayID = placed->second.id;
    });
}

void PinController::moved(const QUuid& id, const QRectF& frame)
{
    // Frames this controller applies come back as moves: only the user's count.
    if (applyingFrames_) return;
    const std::optional<PinnedCapture> pin = record(id);
    if (!pin || pin->locked) return;
    const QRectF converted = pinSpace(frame);
    if (!PinPlacement::finite(converted)) return;
    const auto placed = PinPlacement::moved(converted, displays_());
    if (!placed) return;
    // change runs synchronize, which puts the panel at the placed frame where that differs from
    // the one reported.
    change(id, [&](PinnedCapture& edited) {
        edited.frame = placed->first;
        edited.displayID = placed->second.id;
    });
}

// Brings back one pin without the others, raises it and, unless it is locked, gives it the focus.
void PinController::show(const QUuid& id)
{
    if (!record(id)) return;
    PinSession layout = state.session;
    for (PinnedCapture& pin : layout.pins) {
        // Clearing the layout's flag alone would reveal every pin not hidden by itself. With two
        // pins under a hidden layout, showing the first therefore leaves the second hidden by its
        // own flag.
        if (layout.hidden) pin.hidden = true;
        if (pin.id == id) pin.hidden = false;
    }
    layout.hidden = false;
    state.session = layout;
    synchronize();
    scheduleSave();
    PinPanel* panel = panels_.value(id);
    if (!showWindows_ || !panel) return;
    panel->raise();
    // A locked pin lets clicks through and handleKey refuses its keys, so focus would be of no use
    // to it.
    if (!record(id)->locked) panel->activateWindow();
}

// Actions on all pins

void PinController::showAll()
{
    PinSession layout = state.session;
    layout.hidden = false;
    for (PinnedCapture& pin : layout.pins) pin.hidden = false;
    state.session = layout;
    synchronize();
    scheduleSave();
}

void PinController::hideAll()
{
    // Only the layout's flag is set; the pins' own flags stay as they are, which is why show and
    // showAll deal with both.
    state.session.hidden = true;
    synchronize();
    scheduleSave();
}

void PinController::unlockAll()
{
    PinSession layout = state.session;
    // Both kinds of hidden flag are cleared too, so each unlocked pin is also back in view.
    layout.hidden = false;
    for (PinnedCapture& pin : layout.pins) {
        pin.locked = false;
        pin.hidden = false;
    }
    state.session = layout;
    synchronize();
    scheduleSave();
}

bool PinController::close(const QUuid& id)
{
    // Not in the layout: nothing is removed, so a pending write of recent changes must stay pending.
    if (!record(id)) return false;
    saveTimer_.stop();
    PinSession removed;
    try {
        // The session, previews and panel follow only once the store has removed the pin, so after
        // a failure it stays on screen and can be closed again.
        removed = store_.remove(id, state.session);
    } catch (const std::exception& error) {
        state.message = QStringLiteral("Could not close the saved pin. ") + describe(error);
        state.error = state.message;
        report();
        Q_EMIT stateChanged();
        return false;
    }
    state.session = removed;
    dirty_ = false; // the store has just written the whole layout
    state.error.reset();
    state.images.remove(id);
    previewDimensions_.remove(id);
    unavailable_.remove(id);
    // Taken out of the map before it is disposed of, so synchronize cannot reach it any more.
    dispose(panels_.take(id));
    // Fewer pins share the pixel budget, so the others may get larger previews: going from three
    // pins to two raises each share from about 21 to 32 million.
    refreshPreviews();
    state.message = QStringLiteral("Pin closed. Your library capture has not changed.");
    Q_EMIT stateChanged();
    return true;
}

// Menus and keys

QAction* PinController::addCommand(QMenu* menu, const QString& title, const QString& command, const QString& id)
{
    QAction* action = menu->addAction(PlainText::label(title));
    // The command and pin id travel as a list of two texts, the form that validate and menuAction
    // take apart. Commands for all pins carry no id.
    action->setData(QStringList{command, id});
    action->setEnabled(validate(action->data()));
    connect(action, &QAction::triggered, this, [this, action] { menuAction(action->data()); });
    return action;
}

void PinController::populate(QMenu* menu)
{
    // Rebuilt whole on each call, because an action's wording and enabled state are fixed when it
    // is made.
    menu->clear();
    addCommand(menu, allHidden() ? QStringLiteral("Show all pins") : QStringLiteral("Hide all pins"),
               QStringLiteral("toggle"), {});
    addCommand(menu, QStringLiteral("Unlock all pins"), QStringLiteral("unlock"), {});
    addCommand(menu, QStringLiteral("Retry saving layout"), QStringLiteral("save"), {});
    addCommand(menu, QStringLiteral("Open saved pins folder"), QStringLiteral("folder"), {});
    menu->addSeparator();
    for (const PinnedCapture& pin : std::as_const(state.session.pins)) {
        const QString id = uuidText(pin.id);
        QMenu* submenu = menu->addMenu(PlainText::label(Graphemes::prefix(pin.title, 60)) + (pin.locked ? QStringLiteral(" · Locked") : QString()));
        // The item is cut short; the whole title shows when the pointer rests on it.
        submenu->menuAction()->setToolTip(PlainText::toolTip(pin.title));
        // QMenu does not show its actions' tooltips by default.
        menu->setToolTipsVisible(true);
        addCommand(submenu, QStringLiteral("Show pin"), QStringLiteral("show"), id);
        addCommand(submenu, pin.locked ? QStringLiteral("Unlock pin") : QStringLiteral("Lock & click through"),
                   QStringLiteral("lock"), id);
        addCommand(submenu, QStringLiteral("Fit on display"), QStringLiteral("fit"), id);
        addCommand(submenu, QStringLiteral("Close pin"), QStringLiteral("close"), id);
    }
    if (state.session.pins.isEmpty()) {
        menu->addAction(QStringLiteral("Pin a screenshot from its editor or Recent captures"))->setEnabled(false);
    }
}

// The menu has no parent, so the caller has to delete it. It comes back empty for a pin that is
// not in the layout.
QMenu* PinController::menu(const QUuid& id)
{
    auto* menu = new QMenu(QStringLiteral("Pinned screenshot"));
    const std::optional<PinnedCapture> pin = record(id);
    if (!pin) return menu;
    const QString text = uuidText(id);
    addCommand(menu, pin->locked ? QStringLiteral("Unlock pin") : QStringLiteral("Lock & click through"),
               QStringLiteral("lock"), text);
    addCommand(menu, QStringLiteral("Fit on display"), QStringLiteral("fit"), text);
    // Sent as toggle, which hides as long as some pin is showing, as this one is when its menu is
    // opened on screen.
    addCommand(menu, QStringLiteral("Hide all pins"), QStringLiteral("toggle"), {});
    addCommand(menu, QStringLiteral("Close pin"), QStringLiteral("close"), text);
    return menu;
}

void PinController::menuAction(const QVariant& command)
{
    if (command.typeId() != QMetaType::QStringList) return;
    const QStringList parts = command.toStringList();
    if (parts.size() != 2) return;
    const QString& name = parts[0];
    const QUuid id(parts[1]);
    // A text that is no UUID parses to a null id, and the commands for one pin then match no
    // branch.
    const bool hasId = !id.isNull();
    if (name == QLatin1String("toggle")) {
        allHidden() ? showAll() : hideAll();
    } else if (name == QLatin1String("unlock")) {
        unlockAll();
    } else if (name == QLatin1String("save")) {
        flush();
    } else if (name == QLatin1String("folder")) {
        Platform::desktop().openFolder(store_.directory);
    } else if (name == QLatin1String("show") && hasId) {
        show(id);
    } else if (name == QLatin1String("lock") && hasId) {
        const std::optional<PinnedCapture> pin = record(id);
        if (!pin) return;
        setLocked(id, !pin->locked);
        // pin is a copy from before the change, so this tests the old state: the message appears
        // when the pin has just been locked, not when it was unlocked.
        if (!pin->locked) {
            state.message = lockedMessage;
            Q_EMIT stateChanged();
        }
    } else if (name == QLatin1String("fit") && hasId) {
        fit(id);
    } else if (name == QLatin1String("close") && hasId) {
        close(id);
    }
}

bool PinController::validate(const QVariant& command) const
{
    const QStringList parts = command.toStringList();
    // Data in another form is not one of these commands, so it is left enabled.
    if (command.typeId() != QMetaType::QStringList || parts.isEmpty()) return true;
    const QString& name = parts[0];
    if (name == QLatin1String("unlock")) return hasLockedPins();
    // Until restore has run, flush has nothing it may write.
    if (name == QLatin1String("save")) return restored_;
    if (name == QLatin1String("folder")) return true;
    if (name == QLatin1String("fit") && parts.size() == 2 && !QUuid(parts[1]).isNull()) {
        const std::optional<PinnedCapture> pin = record(QUuid(parts[1]));
        return pin && !pin->locked;
    }
    // What remains, such as toggle, show, lock and close, needs at least one pin in the layout.
    return !state.session.pins.isEmpty();
}

// Returns whether the key was used. A locked or hidden pin uses none, so its keys are left to the
// caller.
bool PinController::handleKey(const QKeyEvent& event, const QUuid& id)
{
    const std::optional<PinnedCapture> pin = record(id);
    if (!pin || pin->locked || pin->hidden || state.session.hidden) return false;
    // Ctrl plays the part of Command, Super that of Control and Alt that of Option.
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    // Reduced to these flags so that the exact comparisons below are not upset by other modifiers.
    // The keypad flag is among them, while the plain-key test ignores it and so accepts arrows
    // from the keypad.
    const Qt::KeyboardModifiers counted =
        modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier | Qt::KeypadModifier);
    if (!(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        const double step = modifiers & Qt::ShiftModifier ? 10 : 1;
        switch (event.key()) {
        case Qt::Key_Escape: hideAll(); return true;
        case Qt::Key_Left: nudge(id, -step, 0); return true;
        case Qt::Key_Right: nudge(id, step, 0); return true;
        // Down is negative because y grows upwards in the pins' space.
        case Qt::Key_Down: nudge(id, 0, -step); return true;
        case Qt::Key_Up: nudge(id, 0, step); return true;
        default: return false;
        }
    }
    if (counted == Qt::ControlModifier) {
        switch (event.key()) {
        case Qt::Key_L:
            setLocked(id, true);
            state.message = lockedMessage;
            Q_EMIT stateChanged();
            return true;
        case Qt::Key_W: close(id); return true;
        case Qt::Key_BracketLeft:
        case Qt::Key_BracketRight: {
            const double opacity = pin->opacity + (event.key() == Qt::Key_BracketLeft ? -0.05 : 0.05);
            // A NaN would pass through the min and max in setOpacity unchanged, so it is stopped
            // here.
            if (std::isfinite(opacity)) setOpacity(id, opacity);
            return true;
        }
        case Qt::Key_Equal:
        case Qt::Key_Plus: resize(id, larger); return true;
        case Qt::Key_Minus: resize(id, smaller); return true;
        case Qt::Key_0: fit(id); return true;
        default: return false;
        }
    }
    // On keyboards where plus is typed with Shift, the enlarge shortcut arrives with both
    // modifiers.
    if (counted == (Qt::ControlModifier | Qt::ShiftModifier) && event.key() == Qt::Key_Plus) {
        resize(id, larger);
        return true;
    }
    return false;
}

} // namespace vesk
