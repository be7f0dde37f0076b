#include "pins/PinController.h"

#include "library/AppModel.h"
#include "library/VeskError.h"
#include "platform/Platform.h"
#include "platform/screen/DisplayList.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>

namespace vesk {

namespace {

// Qt's global top-left space to the pins' space, anchored at the primary screen's bottom-left corner.
QRectF pinSpace(const QRectF& rect)
{
    const QScreen* primary = QGuiApplication::primaryScreen();
    const QRectF p = primary ? QRectF(primary->geometry()) : QRectF();
    return QRectF(rect.x() - p.x(), p.y() + p.height() - (rect.y() + rect.height()), rect.width(), rect.height());
}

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
        displays.append({ids.value(screen->name()), pinSpace(screen->availableGeometry()), screen->devicePixelRatio()});
    }
    return displays;
}

QPointF pointerInPinSpace()
{
    return pinSpace(QRectF(QCursor::pos(), QSizeF(0, 0))).topLeft();
}

QString pinsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Vesk/Pins");
}

} // namespace

PinController::PinController(std::optional<QString> directory, bool showWindows, Displays displays)
    : pointer(&pointerInPinSpace)
    , store_(directory.value_or(pinsFolder()))
    , showWindows_(showWindows)
    , displays_(displays ? std::move(displays) : Displays(&screenDisplays))
{
    saveTimer_.setSingleShot(true);
    saveTimer_.setTimerType(Qt::PreciseTimer);
    connect(&saveTimer_, &QTimer::timeout, this, [this] {
        flush();
        refreshPreviews();
    });
}

PinController& PinController::shared()
{
    static auto* instance = new PinController;
    return *instance;
}

// Restoring and pinning

void PinController::restore()
{
    if (restored_) return;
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

std::optional<QUuid> PinController::pin(const QImage& image, const QString& title)
{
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
    const PinPlacement::Display& target = under != displays.cend() ? *under : displays.first();

    PinnedCapture pin;
    pin.id = QUuid::createUuid();
    pin.title = title.left(300);
    pin.width = image.width();
    pin.height = image.height();
    pin.frame = PinPlacement::fit(QSizeF(image.width(), image.height()), target.visible);
    pin.displayID = target.id;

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
        QStringLiteral("Pin saved on this computer. Use Lock to click through; Vesk’s tray menu always lets you unlock it.");
    refreshPreviews();
    synchronize();
    return pin.id;
}

// Displays and previews

void PinController::reconcileDisplays(bool save)
{
    const QList<PinPlacement::Display> displays = displays_();
    PinSession layout = state.session;
    for (PinnedCapture& pin : layout.pins) {
        const std::optional<PinPlacement::Display> display = PinPlacement::display(pin.frame, pin.displayID, displays);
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
    if (save) scheduleSave();
}

void PinController::refreshPreviews()
{
    const QList<PinPlacement::Display> displays = displays_();
    const double budget = 64'000'000.0 / std::max<qsizetype>(state.session.pins.size(), 1);
    for (const PinnedCapture& pin : std::as_const(state.session.pins)) {
        if (unavailable_.contains(pin.id)) continue;
        const std::optional<PinPlacement::Display> display = PinPlacement::display(pin.frame, pin.displayID, displays);
        const double scale = display && std::isfinite(display->scale) && display->scale > 0 ? display->scale : 2;
        const double longer = std::max(pin.width, pin.height);
        const double shorter = std::min(pin.width, pin.height);
        const double limit = std::floor(std::sqrt(budget / (shorter / longer)));
        const double frameLonger = std::max(std::fabs(pin.frame.width()), std::fabs(pin.frame.height()));
        const double wanted = std::max(std::ceil(scale * frameLonger), 1.0);
        const int dimension = static_cast<int>(std::min({wanted, longer, 8192.0, limit}));
        if (previewDimensions_.value(pin.id, -1) == dimension) continue;
        try {
            state.images.insert(pin.id, store_.preview(pin, dimension));
            previewDimensions_.insert(pin.id, dimension);
        } catch (const std::exception& error) {
            unavailable_.insert(pin.id);
            state.message = describe(error);
            state.error = state.message;
        }
    }
}

void PinController::synchronize()
{
    // Pin panels come with the pin window.
}

// Saving

void PinController::scheduleSave()
{
    dirty_ = true;
    saveTimer_.start(saveDelay);
}

bool PinController::flush()
{
    saveTimer_.stop();
    if (!restored_ || !dirty_) return true;
    try {
        store_.save(state.session);
    } catch (const std::exception& error) {
        state.message = QStringLiteral("Could not save the pin layout. Keep Vesk open and retry. ") + describe(error);
        state.error = state.message;
        report();
        return false;
    }
    dirty_ = false;
    state.error.reset();
    return true;
}

void PinController::shutdown()
{
    saveTimer_.stop();
    // Display changes no longer move anything.
    disconnect(qGuiApp, nullptr, this, nullptr);
    for (QScreen* screen : QGuiApplication::screens()) disconnect(screen, nullptr, this, nullptr);
    state.images.clear();
    previewDimensions_.clear();
}

void PinController::report()
{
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
    return state.session.hidden || std::all_of(state.session.pins.cbegin(), state.session.pins.cend(),
                                               [](const PinnedCapture& pin) { return pin.hidden; });
}

bool PinController::hasLockedPins() const
{
    return std::any_of(state.session.pins.cbegin(), state.session.pins.cend(),
                       [](const PinnedCapture& pin) { return pin.locked; });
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
    state.session.hidden = true;
    synchronize();
    scheduleSave();
}

void PinController::unlockAll()
{
    PinSession layout = state.session;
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
        removed = store_.remove(id, state.session);
    } catch (const std::exception& error) {
        state.message = QStringLiteral("Could not close the saved pin. ") + describe(error);
        state.error = state.message;
        report();
        return false;
    }
    state.session = removed;
    dirty_ = false; // the store has just written the whole layout
    state.error.reset();
    state.images.remove(id);
    previewDimensions_.remove(id);
    unavailable_.remove(id);
    refreshPreviews();
    state.message = QStringLiteral("Pin closed. Your library capture has not changed.");
    return true;
}

// Menu

void PinController::populate(QMenu* menu)
{
    menu->clear();
    const bool hasPins = !state.session.pins.isEmpty();
    auto* toggle = menu->addAction(allHidden() ? QStringLiteral("Show all pins") : QStringLiteral("Hide all pins"));
    toggle->setEnabled(hasPins);
    connect(toggle, &QAction::triggered, this, [this] { allHidden() ? showAll() : hideAll(); });
    auto* unlock = menu->addAction(QStringLiteral("Unlock all pins"));
    unlock->setEnabled(hasLockedPins());
    connect(unlock, &QAction::triggered, this, &PinController::unlockAll);
    auto* retry = menu->addAction(QStringLiteral("Retry saving layout"));
    retry->setEnabled(restored_);
    connect(retry, &QAction::triggered, this, [this] {
        dirty_ = true;
        flush();
    });
    menu->addAction(QStringLiteral("Open saved pins folder"));
    menu->addSeparator();
    for (const auto& pin : std::as_const(state.session.pins)) {
        menu->addAction(pin.title.left(60) + (pin.locked ? QStringLiteral(" · Locked") : QString()));
    }
    if (!hasPins) {
        menu->addAction(QStringLiteral("Pin a screenshot from its editor or Recent captures"))->setEnabled(false);
    }
}

} // namespace vesk
