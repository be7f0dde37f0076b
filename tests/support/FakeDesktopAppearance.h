#pragma once

#include "platform/DesktopAppearance.h"

namespace vesk::test {

// A desktop whose colour scheme the test sets.
class FakeDesktopAppearance : public DesktopAppearance {
    Q_OBJECT
public:
    bool prefersDark() const override { return dark; }
    void setDark(bool value)
    {
        dark = value;
        Q_EMIT changed();
    }

    bool dark = false;
};

} // namespace vesk::test
