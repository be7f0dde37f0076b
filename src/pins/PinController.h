#pragma once

#include "pins/PinPlacement.h"
#include "pins/PinState.h"
#include "pins/PinStore.h"

#include <QImage>
#include <QObject>
#include <QPointF>
#include <QSet>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

class QMenu;

namespace vesk {

// Owns every pin of the running application: the published pin state, the pins folder, the display list
// used for placement, the display previews and the timing of layout saves. Screen positions are in the
// pins' space: points, origin at the bottom-left corner of the primary display, y upwards. Pin panels come
// with the pin window; until then `synchronize()` has nothing to show.
class PinController : public QObject {
    Q_OBJECT
public:
    using Displays = std::function<QList<PinPlacement::Display>()>;

    // No folder: "Vesk/Pins" in the user's data folder. No display provider: the screens as Qt lists them.
    // A controller without windows (`showWindows` false) never writes the application status line.
    explicit PinController(std::optional<QString> directory = std::nullopt, bool showWindows = true,
                           Displays displays = {});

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

    void showAll();
    void hideAll();
    void unlockAll();
    // Removes the pin and its picture at once; false when that failed. An id not in the layout is
    // ignored: it neither drops a pending write nor reports a close.
    bool close(const QUuid& id);

    // Empties the menu and fills it with the pin commands.
    void populate(QMenu* menu);

private:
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
