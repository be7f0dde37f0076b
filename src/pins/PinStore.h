#pragma once

#include "pins/PinSession.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <functional>
#include <optional>

namespace vesk {

// The pins folder: "pins.json" with the whole layout and one "<UUID>.png" per pin. It never writes the
// index unless its last load succeeded, nor over a file that is no longer byte for byte what it last read
// or wrote; every layout is validated on load and before every write. Refusals are VeskError sentences.
class PinStore {
public:
    // Touches no file.
    explicit PinStore(QString directory);

    const QString directory;

    // Writes the encoded index; replaceable so tests can fail it. By default an atomic replace.
    std::function<void(const QByteArray& bytes, const QString& path)> writeIndex;

    bool isLoaded() const { return loaded_; }
    // Whether the last save was refused for a reason that waiting does not mend (the pins could not be read,
    // or their file changed outside Vesk), so that only reopening Vesk does.
    bool needsReopen() const { return needsReopen_; }

    // Creates the folder (0700) if needed, reads and validates the index; no index is an empty layout.
    PinSession load();
    // Validates the layout and writes the index, if the file is still what this store last saw.
    void save(const PinSession& session);
    // Writes the pin's PNG, then the index holding the new pin; adding while all pins are hidden keeps the
    // others hidden one by one and shows the new one. A failed save removes the PNG again.
    PinSession add(const PinnedCapture& pin, const QImage& image, const PinSession& session);
    // Writes the index without the pin, then deletes its PNG; an unknown id changes and writes nothing.
    PinSession remove(const QUuid& id, const PinSession& session);
    // The pin's PNG decoded with its longer side at most min(max(n, 1), 8192) pixels.
    QImage preview(const PinnedCapture& pin, int maximumDimension) const;

    static void validate(const PinSession& session);

    static constexpr int maximumPins = 20;

private:
    QString indexPath() const;
    QString imagePath(const QUuid& id) const;
    std::optional<QByteArray> readIndex() const;

    std::optional<QByteArray> expected_;
    bool loaded_ = false;
    bool needsReopen_ = false;
};

} // namespace vesk
