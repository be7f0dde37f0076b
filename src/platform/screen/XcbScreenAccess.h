#pragma once

#include "platform/screen/ScreenAccess.h"

#include <QProcessEnvironment>

namespace vesk {

// X11 has no capture permission: a display that answers is access. A Wayland session is refused, because
// X11 grabs there see only the X11 programs, black everywhere else.
class XcbScreenAccess : public ScreenAccess {
public:
    explicit XcbScreenAccess(QProcessEnvironment environment = QProcessEnvironment::systemEnvironment());
    void check() override;

private:
    QProcessEnvironment environment_;
};

} // namespace vesk
