#pragma once

namespace vesk {

// Whether this session lets Vesk read the screen.
class ScreenAccess {
public:
    virtual ~ScreenAccess() = default;
    // Returns when capturing can work; throws a PlatformError that says what the user must do otherwise.
    virtual void check() = 0;
};

} // namespace vesk
