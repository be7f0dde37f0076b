#pragma once

#include "pins/PinState.h"

#include <QObject>
#include <QTimer>

#include <functional>

class QMenu;

namespace vesk {

// The pinned screenshots. For now it keeps the layout in memory with its menu and its save schedule;
// pin panels and the saved layout come with the pins themselves.
class PinController : public QObject {
    Q_OBJECT
public:
    PinController();

    static PinController& shared();

    PinState state;
    // Writes the layout; throws with the reason when it cannot. Nothing is stored yet.
    std::function<void(const PinSession&)> writeLayout = [](const PinSession&) {};

    // Loads the saved pins once per launch.
    void restore();
    // Empties the menu and fills it with the pin commands.
    void populate(QMenu* menu);

    // The hide-all flag is set or every pin is hidden (also when there are none).
    bool allHidden() const;
    void showAll();
    void hideAll();
    void unlockAll();
    void synchronize();
    void scheduleSave();
    // Writes a pending layout now; false (with the reason in the state) when that fails.
    bool flush();
    void shutdown();

private:
    QTimer saveTimer_;
    bool restored_ = false;
    bool dirty_ = false;
    bool shutDown_ = false;
};

} // namespace vesk
