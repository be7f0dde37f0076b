#include "pins/PinController.h"

#include "library/VeskError.h"

#include <QMenu>

#include <algorithm>

namespace vesk {

PinController::PinController()
{
    saveTimer_.setSingleShot(true);
    saveTimer_.setInterval(250);
    connect(&saveTimer_, &QTimer::timeout, this, [this] { flush(); });
}

PinController& PinController::shared()
{
    static auto* instance = new PinController;
    return *instance;
}

void PinController::restore()
{
    restored_ = true;
}

void PinController::populate(QMenu* menu)
{
    menu->clear();
    const bool hasPins = !state.session.pins.isEmpty();
    auto* toggle = menu->addAction(allHidden() ? QStringLiteral("Show all pins") : QStringLiteral("Hide all pins"));
    toggle->setEnabled(hasPins);
    connect(toggle, &QAction::triggered, this, [this] { allHidden() ? showAll() : hideAll(); });
    auto* unlock = menu->addAction(QStringLiteral("Unlock all pins"));
    unlock->setEnabled(std::any_of(state.session.pins.cbegin(), state.session.pins.cend(),
                                   [](const PinnedCapture& pin) { return pin.locked; }));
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

bool PinController::allHidden() const
{
    return state.session.hidden || std::all_of(state.session.pins.cbegin(), state.session.pins.cend(),
                                               [](const PinnedCapture& pin) { return pin.hidden; });
}

void PinController::showAll()
{
    state.session.hidden = false;
    for (auto& pin : state.session.pins) pin.hidden = false;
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
    state.session.hidden = false;
    for (auto& pin : state.session.pins) {
        pin.locked = false;
        pin.hidden = false;
    }
    synchronize();
    scheduleSave();
}

void PinController::synchronize()
{
    // No pin panels exist yet.
}

void PinController::scheduleSave()
{
    if (shutDown_) return;
    dirty_ = true;
    saveTimer_.start();
}

bool PinController::flush()
{
    saveTimer_.stop();
    if (!restored_ || !dirty_) return true;
    try {
        writeLayout(state.session);
    } catch (const std::exception& error) {
        state.message = QStringLiteral("Could not save the pin layout. Keep Vesk open and retry. ") + describe(error);
        state.error = state.message;
        return false;
    }
    dirty_ = false;
    state.error.clear();
    return true;
}

void PinController::shutdown()
{
    shutDown_ = true;
    saveTimer_.stop();
}

} // namespace vesk
