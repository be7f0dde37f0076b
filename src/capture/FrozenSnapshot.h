#pragma once

#include "capture/FrozenDisplay.h"
#include "capture/FrozenSelection.h"

#include <QImage>
#include <QList>

namespace vesk {

// Full-resolution stills of every display, in layout order.
class FrozenSnapshot {
public:
    struct Screen {
        FrozenDisplay display;
        QImage image;  // display.pixelWidth × display.pixelHeight
    };

    // At least one display, unique ids, at most 120,000,000 pixels together. Throws VeskError.
    static void validate(const QList<FrozenDisplay>& displays);

    // Validates the displays and that every image has its display's pixel size. Throws VeskError.
    explicit FrozenSnapshot(QList<Screen> screens);

    const QList<Screen>& screens() const { return screens_; }

    // The selected area cut out of its display's still at the display's own resolution. Throws VeskError.
    QImage crop(const FrozenSelection& selection) const;

private:
    QList<Screen> screens_;
};

} // namespace vesk
