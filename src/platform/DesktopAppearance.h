#pragma once

#include <QObject>

namespace vesk {

// The desktop's own colour scheme, for windows that follow the system appearance.
class DesktopAppearance : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // True when the desktop asks for dark windows; false when it prefers light or says nothing.
    virtual bool prefersDark() const = 0;

Q_SIGNALS:
    void changed();
};

} // namespace vesk
