#pragma once

#include "pins/PinPlacement.h"
#include "pins/PinState.h"
#include "pins/PinStore.h"

#include <QImage>
#include <QObject>
#include <QPointF>
#include <QSet>
#include <QTimer>
#include <QVariant>

#include <chrono>
#include <functional>
#include <optional>

class QAction;
class QKeyEvent;
class QMenu;

namespace vesk {

class PinPanel;

// Owns every pin of the running application: the published pin state, the pins folder, the display list
// used for placement, the display previews, one floating panel per pin and the timing of layout saves.
// Screen positions are in the pins' space: points, origin at the bottom-left corner of the primary display,
// y upwards; only this controller converts them to and from Qt's screen space.
class PinController : public QObject {
    Q_OBJECT
public:
    using Displays = std::function<QList<PinPlacement::Display>()>;

    // No folder: "Vesk/Pins" in the user's data folder. No display provider: the screens as Qt lists them.
    // A controller without windows (`showWindows` false) never writes the application status line.
    explicit PinController(std::optional<QString> directory = std::nullopt, bool showWindows = true,
                           Displays displays = {});
    // Deletes the pin panels; nothing is saved.
    ~PinController() override;

    static PinController& shared();

    PinState state;
    PinStore& store() { return store_; }
    // Where a new pin goes: the display under this point, else the first display.
    std::function<QPointF()> pointer;
    // How long the layout waits after the last change before it is written.
    std::chrono::milliseconds saveDelay{250};

    // Loads the saved layout once per run, fits the pins onto the current displays and makes previews.
    void restore();
    // Pins an image on the display under the pointer; the new pin's id, or none (with the reason in the state).
    std::optional<QUuid> pin(const QImage& image, const QString& title);
    // Moves pins whose display went away onto a remaining one; `save` writes the change after the delay.
    void reconcileDisplays(bool save);
    // One preview per pin, all together within 64 megapixels, none larger than the pin on its display.
    void refreshPreviews();
    // Makes one panel per pin match the layout: frame, lock, title and visibility.
    void synchronize();
    // Writes the layout `saveDelay` after the last of a burst of changes.
    void scheduleSave();
    // Writes a pending layout now; false (with the reason in the state) when that fails.
    bool flush();
    // At termination: drops a pending write and the previews; the layout on disk stays as it was.
    void shutdown();
    // Copies the state's message to the application status line.
    void report();

    std::optional<PinnedCapture> record(const QUuid& id) const;
    // The hide-all flag is set or every pin is hidden (also when there are none).
    bool allHidden() const;
    bool hasLockedPins() const;

    // Single-pin edits: unknown ids, locked pins where they stay put, and edits that change nothing are
    // ignored without a save.
    void setOpacity(const QUuid& id, double opacity);
    void setLocked(const QUuid& id, bool locked);
    // Scales the pin about its centre, at least 120 x 80 points and inside its display.
    void resize(const QUuid& id, double factor);
    // Places the pin on its display as a new pin would be.
    void fit(const QUuid& id);
    void nudge(const QUuid& id, double dx, double dy);
    // Adopts a frame (in Qt's screen space) the user gave the pin's panel.
    void moved(const QUuid& id, const QRectF& frame);
    // Shows the pin and brings its panel forward; with all pins hidden, the others stay hidden.
    void show(const QUuid& id);
    void showAll();
    // Sets the hide-all flag; the pins' own flags stay as they are.
    void hideAll();
    void unlockAll();
    // Removes the pin and its picture at once; false when that failed. An id not in the layout is
    // ignored: it neither drops a pending write nor reports a close.
    bool close(const QUuid& id);

    // Empties the menu and fills it with the pin commands.
    void populate(QMenu* menu);
    // The menu of one pin (empty when there is no such pin); the caller owns it.
    QMenu* menu(const QUuid& id);
    // Runs the command an item carries: [command, pin id or ""]; anything else is ignored.
    void menuAction(const QVariant& command);
    // Whether an item carrying this command is enabled.
    bool validate(const QVariant& command) const;
    // Handles a key typed into the pin's panel; false when the key is not a pin key.
    bool handleKey(const QKeyEvent& event, const QUuid& id);

    // The message after locking a pin from a menu, a key or the pin's lock button.
    static const QString lockedMessage;

    // The pin's panel, while it has one.
    PinPanel* panel(const QUuid& id) const { return panels_.value(id); }

Q_SIGNALS:
    // The state has changed: pin views show it again.
    void stateChanged();

private:
    void change(const QUuid& id, const std::function<void(PinnedCapture&)>& edit);
    QAction* addCommand(QMenu* menu, const QString& title, const QString& command, const QString& id);
    PinPanel* makePanel(const QUuid& id);
    void dispose(PinPanel* panel);

    QHash<QUuid, PinPanel*> panels_;
    bool applyingFrames_ = false;
    PinStore store_;
    bool showWindows_;
    Displays displays_;
    QHash<QUuid, int> previewDimensions_;
    QSet<QUuid> unavailable_;
    QTimer saveTimer_;
    bool reconcilePending_ = false;
    bool restored_ = false;
    bool dirty_ = false;
};

} // namespace vesk
