#pragma once

#include "platform/screen/ScreenDisplay.h"

#include <QObject>

namespace vesk {

// The attached displays. `changed` fires when displays are added, removed or moved.
class DisplayList : public QObject {
    Q_OBJECT
public:
    // The monitors now attached. Throws PlatformError when the display server cannot be asked.
    virtual QList<ScreenMonitor> monitors() = 0;

    // The monitors arranged in capture coordinates (ScreenDisplay::arrange).
    QList<ScreenDisplay> displays();

Q_SIGNALS:
    void changed();
};

} // namespace vesk
