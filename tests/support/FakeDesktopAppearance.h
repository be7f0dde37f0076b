#pragma once

#include "platform/DesktopAppearance.h"

namespace vesk::test {

// A desktop whose colour scheme and animation setting the test sets.
class FakeDesktopAppearance : public DesktopAppearance {
    Q_OBJECT
public:
    bool prefersDark() const override { return dark; }
    bool prefersReducedMotion() const override { return reducedMotion; }
    void setDark(bool value)
    {
        dark = value;
        Q_EMIT changed();
    }
    void setReducedMotion(bool value)
    {
        reducedMotion = value;
        Q_EMIT changed();
    }

    bool dark = false;
    bool reducedMotion = false;
};

} // namespace vesk::test
