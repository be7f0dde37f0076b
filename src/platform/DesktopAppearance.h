#pragma once

#include <QObject>

namespace vesk {

// The desktop's own colour scheme and animation setting, for windows that follow the system.
class DesktopAppearance : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // True when the desktop asks for dark windows; false when it prefers light or says nothing.
    virtual bool prefersDark() const = 0;
    // True when the desktop asks for less motion; false when it wants animations or says nothing.
    virtual bool prefersReducedMotion() const = 0;

Q_SIGNALS:
    void changed();
};

} // namespace vesk
